#pragma once
// An alert or action sheet as data: title, message, buttons in the order the handler counts them,
// which of them cancels and which destroys, and the handler that receives the index of the button
// pressed. The two factories number buttons as the phone does:
//   alert:       the cancel button first (when given), then the others;
//   actionSheet: the destructive button first (when given), then the others, the cancel button last.
// Main thread only (the handler runs there).
#include <QString>
#include <QStringList>

#include <functional>

struct Alert {
    enum class Style { Alert, ActionSheet };

    Style style = Style::Alert;
    QString title;
    QString message;
    QStringList buttons;
    int cancelButtonIndex = -1;
    int destructiveButtonIndex = -1;
    std::function<void(int buttonIndex)> handler;

    static Alert alert(const QString &title, const QString &message, const QString &cancelButtonTitle,
                       const QStringList &otherButtonTitles = {}, std::function<void(int)> handler = {})
    {
        Alert a;
        a.title = title;
        a.message = message;
        if (!cancelButtonTitle.isEmpty()) {
            a.buttons << cancelButtonTitle;
            a.cancelButtonIndex = 0;
        }
        a.buttons << otherButtonTitles;
        a.handler = std::move(handler);
        return a;
    }

    static Alert actionSheet(const QString &title, const QString &cancelButtonTitle,
                             const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {},
                             std::function<void(int)> handler = {})
    {
        Alert a;
        a.style = Style::ActionSheet;
        a.title = title;
        if (!destructiveButtonTitle.isEmpty()) {
            a.buttons << destructiveButtonTitle;
            a.destructiveButtonIndex = 0;
        }
        a.buttons << otherButtonTitles;
        if (!cancelButtonTitle.isEmpty()) {
            a.buttons << cancelButtonTitle;
            a.cancelButtonIndex = int(a.buttons.size()) - 1;
        }
        a.handler = std::move(handler);
        return a;
    }
};
