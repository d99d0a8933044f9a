#pragma once
// The header bar of a navigation controller: 44 points high, showing the top screen's navigation
// item (title or title view, left and right items) and, below a pushed screen, a back button titled
// after the screen beneath. A tap on the back button emits `backTapped`. The background is the
// appearance image when one is set, else the built-in gradient. Main thread only; custom views of
// the items are shown here but stay owned by their items.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QPointer>

class Button;
class BarButtonItem;
class Label;
class NavigationItem;

class NavigationBar : public View {
    Q_OBJECT
    Q_PROPERTY(QColor tintColor READ tintColor WRITE setTintColor)
    Q_PROPERTY(Image backgroundImage READ backgroundImage WRITE setBackgroundImage)

public:
    static constexpr int kHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);
    ~NavigationBar() override;

    // Shows `top`; `back` (the item of the screen beneath, or null) titles the back button.
    void setItems(NavigationItem *top, NavigationItem *back);
    NavigationItem *topItem() const { return m_top; }

    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color);
    // This bar's background image (null: the appearance image or the built-in look).
    Image backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const Image &image);

    // The background image of every bar without its own.
    static void setAppearanceBackgroundImage(const Image &image);
    static Image appearanceBackgroundImage();

    // The shown parts (tests and screens that style them).
    Label *titleLabel() const { return m_titleLabel; }
    Button *backButton() const { return m_backButton; }
    Button *leftButton() const { return m_leftButton; }
    Button *rightButton() const { return m_rightButton; }
    // The back button's title: the back item's title, else the screen's title, else "Back".
    static QString backTitleFor(const NavigationItem *back);

Q_SIGNALS:
    void backTapped();

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void detachCustomViews();
    Button *makeButton(BarButtonItem *item);

    QPointer<NavigationItem> m_top;
    QPointer<NavigationItem> m_back;
    QColor m_tintColor{84, 107, 140};
    Image m_backgroundImage;
    Label *m_titleLabel = nullptr;
    QPointer<View> m_titleView;
    // The title view's own size when it was set: a narrow bar shrinks the view only for as long as it is narrow.
    QPointer<View> m_sizedTitleView;
    QSize m_titleViewSize;
    Button *m_backButton = nullptr;
    Button *m_leftButton = nullptr;
    Button *m_rightButton = nullptr;
    QPointer<View> m_leftCustom;
    QPointer<View> m_rightCustom;
};
