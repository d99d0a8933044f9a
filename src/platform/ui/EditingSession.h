#pragma once
// The editing state of one text input (TextField, TextView): when editing begins and ends, and whom
// it asks. `begin` (code) and a focus taken by a click ask should-begin once; `resign` (code) asks
// should-end; a focus lost to another control, or `endWithoutAsking`, ends at once. Switching
// windows or opening a menu does not end editing. A window that is not active takes no keyboard
// focus: a begin from code edits all the same. Main thread only; the input owns its session.
#include <QPalette>
#include <QWidget>

#include <functional>

class EditingSession {
public:
    struct Hooks {
        std::function<bool()> shouldBegin;
        std::function<void()> didBegin;
        std::function<bool()> shouldEnd;
        std::function<void()> didEnd;
    };

    // `input` is the Qt widget that takes the keyboard focus.
    EditingSession(QWidget *input, Hooks hooks) : m_input(input), m_hooks(std::move(hooks)) {}

    bool isEditing() const { return m_editing; }

    bool begin()
    {
        if (m_editing)
            return true;
        if (!m_input->isEnabled() || !m_input->isVisible() || !m_hooks.shouldBegin())
            return false;
        m_beginApproved = true;
        m_input->setFocus(Qt::OtherFocusReason);
        if (!m_editing)
            started();
        m_beginApproved = false;
        return true;
    }
    bool resign()
    {
        if (!m_editing)
            return true;
        if (!m_hooks.shouldEnd())
            return false;
        endWithoutAsking();
        return true;
    }
    void endWithoutAsking()
    {
        if (m_input->hasFocus())
            m_input->clearFocus();
        if (m_editing)
            ended();
    }
    // From the input's focus events.
    void focusTaken()
    {
        if (m_editing)
            return;
        if (!m_beginApproved && !m_hooks.shouldBegin()) {
            m_input->clearFocus();
            return;
        }
        started();
    }
    void focusLost(Qt::FocusReason reason)
    {
        if (m_editing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ended();
    }

private:
    void started()
    {
        m_editing = true;
        m_hooks.didBegin();
    }
    void ended()
    {
        m_editing = false;
        m_hooks.didEnd();
    }

    QWidget *m_input;
    Hooks m_hooks;
    bool m_editing = false;
    bool m_beginApproved = false;
};

// The look every text input gives its Qt editor: no background of its own, the text and placeholder
// colours given.
inline void applyTextInputPalette(QWidget *editor, const QColor &text, const QColor &placeholder)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    editor->setPalette(palette);
}
