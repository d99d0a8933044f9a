#pragma once
// The tab bar: 49 points high at the bottom of a tab bar controller, one equal-width slot per item
// (image above a small title), the selected slot marked by the selection indicator image (or the
// built-in light plate, or nothing when the indicator is an empty image). A click on a slot emits
// `itemTapped(index)`; selection is the controller's business. Main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointer>

class TabBarItem;

class TabBar : public View {
    Q_OBJECT
    Q_PROPERTY(Image backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(Image selectionIndicatorImage READ selectionIndicatorImage WRITE setSelectionIndicatorImage)
    Q_PROPERTY(QColor selectedImageTintColor READ selectedImageTintColor WRITE setSelectedImageTintColor)

public:
    static constexpr int kHeight = 49;

    explicit TabBar(QWidget *parent = nullptr);

    void setItems(const QList<TabBarItem *> &items);
    QList<TabBarItem *> items() const;
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    Image backgroundImage() const { return m_background; }
    void setBackgroundImage(const Image &image);
    // A null image gives the built-in plate; set `setShowsSelectionIndicator(false)` for none.
    Image selectionIndicatorImage() const { return m_indicator; }
    void setSelectionIndicatorImage(const Image &image);
    void setShowsSelectionIndicator(bool shows);
    QColor selectedImageTintColor() const { return m_tint; }
    void setSelectedImageTintColor(const QColor &color);

    // The slot of item `index`, in the bar's coordinates.
    QRect itemRect(int index) const;
    // Presses slot `index` from code (tests).
    void tapItem(int index);

Q_SIGNALS:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QList<QPointer<TabBarItem>> m_items;
    int m_selected = -1;
    Image m_background;
    Image m_indicator;
    bool m_showsIndicator = true;
    QColor m_tint{41, 163, 255};
};
