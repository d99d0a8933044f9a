#pragma once
// An item of a navigation bar: a title or image with a style, a system item ("Done", "Cancel" ...),
// or a custom view; `triggered` fires (and the action runs) when the user taps it. The bar draws it
// as a button with its own background images, else the appearance images set for its style and
// state, else the built-in look.
//
// The item owns its custom view while no bar shows it. Main thread only.
#include "platform/ui/Image.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

#include "platform/ui/View.h"

class BarButtonItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(Image image READ image WRITE setImage)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)

public:
    enum Style { Plain, Bordered, Done };
    enum SystemItem { SystemDone, SystemCancel, SystemEdit, SystemSave, SystemAdd };

    explicit BarButtonItem(const QString &title = QString(), Style style = Bordered,
                           std::function<void()> action = {}, QObject *parent = nullptr);
    BarButtonItem(SystemItem item, std::function<void()> action, QObject *parent = nullptr);
    // Takes ownership of `customView`.
    explicit BarButtonItem(View *customView, QObject *parent = nullptr);
    ~BarButtonItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Image image() const { return m_image; }
    void setImage(const Image &image);
    Style style() const { return m_style; }
    void setStyle(Style style);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    View *customView() const { return m_customView; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // This item's own background image for a control state (Button::State), drawn instead of the
    // appearance images of its style (a state without its own shows the item's normal image); a null
    // image removes it.
    Image backgroundImageForState(int state) const;
    void setBackgroundImage(const Image &image, int state);

    // Runs the action (what a tap does).
    void trigger();

    // Appearance shared by every bar button: background images by style and control state
    // (Button::State), and for back buttons. Null images restore the built-in look.
    static void setAppearanceBackgroundImage(const Image &image, Style style, int state);
    static Image appearanceBackgroundImage(Style style, int state);
    static void setAppearanceBackButtonBackgroundImage(const Image &image, int state);
    static Image appearanceBackButtonBackgroundImage(int state);
    static void resetAppearance();

Q_SIGNALS:
    void triggered();
    void changed();

private:
    QString m_title;
    Image m_image;
    Style m_style = Bordered;
    bool m_enabled = true;
    QPointer<View> m_customView;
    std::function<void()> m_action;
    std::map<int, Image> m_backgroundImages;
};
