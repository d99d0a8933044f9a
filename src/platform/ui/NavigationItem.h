#pragma once
// What a screen shows in the navigation bar while it is on top: a title (or a title view), left and
// right items, the item that the next screen's back button shows, and whether the back button is
// hidden. A left item replaces the back button. Each screen owns its item; the item owns the items
// and title view given to it. `changed` tells the bar to redraw. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

class NavigationItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    NavigationItem() = default;
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    View *titleView() const { return m_titleView; }
    // Takes ownership of the view (null removes it).
    void setTitleView(View *view);

    BarButtonItem *leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(BarButtonItem *item);
    BarButtonItem *rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(BarButtonItem *item);
    // Shown by the back button of the screen pushed above this one (its title is what counts).
    BarButtonItem *backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(BarButtonItem *item);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

Q_SIGNALS:
    void changed();

private:
    void take(QPointer<BarButtonItem> &slot, BarButtonItem *item);

    QString m_title;
    QPointer<View> m_titleView;
    QPointer<BarButtonItem> m_left;
    QPointer<BarButtonItem> m_right;
    QPointer<BarButtonItem> m_back;
    bool m_hidesBackButton = false;
};
