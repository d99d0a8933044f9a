/*
 * Builds and lays out a navigation bar's parts from the top item and the item beneath it.
 * `setItems` subscribes to both items' `changed` signal, and each change runs `rebuild`. `rebuild`
 * throws away the old buttons and detaches the custom views, then creates a title, a left or back
 * button and a right button, and calls `layoutSubviews`. Backgrounds fall back in a fixed order:
 * the bar's own image first, then one process-wide appearance image, then painted defaults. Button
 * artwork falls back the same way, from item images to appearance images to artwork drawn here.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
// Holds a single static image that every bar shares. It starts null, and
// `setAppearanceBackgroundImage` replaces it.
Image &appearanceBackground()
{
    static Image image;
    return image;
}

// The built-in bar button artwork, drawn once at twice the point size: a rounded button, or an
// arrow-shaped back button, in a darker shade of the bar's tint.
Image builtInButtonImage(bool back, bool done, bool pressed)
{
    const int w = 40, h = 30;
    // The scale of 2 makes the 40 by 30 point artwork 80 by 60 pixels.
    Drawing drawing(QSizeF(w, h), 2);
    QPainter &painter = drawing.painter();
    QPainterPath path;
    const QRectF box(0.5, 0.5, w - 1, h - 1);
    // The back shape's point sits at the middle of the left edge and reaches full height 12 points
    // in. Its right corners are rounded with a radius of 5.
    if (back) {
        path.moveTo(box.left(), box.center().y());
        path.lineTo(box.left() + 12, box.top());
        path.lineTo(box.right() - 5, box.top());
        path.quadTo(box.right(), box.top(), box.right(), box.top() + 5);
        path.lineTo(box.right(), box.bottom() - 5);
        path.quadTo(box.right(), box.bottom(), box.right() - 5, box.bottom());
        path.lineTo(box.left() + 12, box.bottom());
        path.closeSubpath();
    } else {
        path.addRoundedRect(box, 5, 5);
    }
    // The colours are fixed: blue for Done, grey-blue otherwise. A pressed button is darkened by
    // 140.
    QColor top = done ? QColor(70, 130, 230) : QColor(110, 130, 160);
    QColor bottom = done ? QColor(30, 80, 190) : QColor(60, 80, 115);
    if (pressed) {
        top = top.darker(140);
        bottom = bottom.darker(140);
    }
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(0, 0, 0, 110), 1));
    painter.drawPath(path);
    // The left margin is 14 for the back shape, whose point takes the first 12 points, and 6 for
    // the rounded one.
    return Image(drawing.pixmap(), back ? QMarginsF(14, 8, 6, 8) : QMarginsF(6, 8, 6, 8));
}
}

NavigationBar::NavigationBar(QWidget *parent)
    : View(parent)
{
    setObjectName(QStringLiteral("NavigationBar"));
    // The title is bold 20, white, shadowed and centred, and it shrinks down to 12 when the space
    // between the side buttons is too narrow.
    m_titleLabel = new Label(this);
    m_titleLabel->setObjectName(QStringLiteral("NavigationBar.title"));
    m_titleLabel->setFont(Font::boldSystemFont(20));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setShadowColor(QColor(0, 0, 0, 128));
    m_titleLabel->setShadowOffset(QPointF(0, -1));
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumFontSize(12);
}

NavigationBar::~NavigationBar()
{
    // Detaches the items' custom views first, so they are not destroyed along with the bar's own
    // children.
    detachCustomViews();
}

void NavigationBar::setAppearanceBackgroundImage(const Image &image)
{
    appearanceBackground() = image;
}

Image NavigationBar::appearanceBackgroundImage()
{
    return appearanceBackground();
}

void NavigationBar::setTintColor(const QColor &color)
{
    m_tintColor = color;
    update();
}

void NavigationBar::setBackgroundImage(const Image &image)
{
    m_backgroundImage = image;
    update();
}

QString NavigationBar::backTitleFor(const NavigationItem *back)
{
    // With no item beneath there is no back title, and the result is an empty string.
    if (!back)
        return QString();
    if (back->backBarButtonItem() && !back->backBarButtonItem()->title().isEmpty())
        return back->backBarButtonItem()->title();
    if (!back->title().isEmpty())
        return back->title();
    return QStringLiteral("Back");
}

void NavigationBar::setItems(NavigationItem *top, NavigationItem *back)
{
    // Drops the old items' connections, so a change to an item no longer shown does not rebuild
    // this bar.
    if (m_top)
        disconnect(m_top, nullptr, this, nullptr);
    if (m_back)
        disconnect(m_back, nullptr, this, nullptr);
    m_top = top;
    m_back = back;
    if (m_top)
        connect(m_top, &NavigationItem::changed, this, &NavigationBar::rebuild);
    if (m_back)
        connect(m_back, &NavigationItem::changed, this, &NavigationBar::rebuild);
    rebuild();
}

void NavigationBar::detachCustomViews()
{
    for (QPointer<View> *slot : {&m_titleView, &m_leftCustom, &m_rightCustom}) {
        // A view that has since been given another parent is left where it is. The pointer is
        // still cleared.
        if (*slot && (*slot)->parentWidget() == this)
            (*slot)->removeFromSuperview();
        *slot = nullptr;
    }
}

Button *NavigationBar::makeButton(BarButtonItem *item)
{
    auto *button = new Button(this, Button::Custom);
    const bool done = item->style() == BarButtonItem::Done;
    // Each state falls back in order: the item's image for that state, the item's normal image,
    // the appearance image for the style and state, then the built-in artwork. Selected gets no
    // built-in artwork.
    for (int state : {int(Button::Normal), int(Button::Highlighted), int(Button::Selected)}) {
        // The item's own images first (a state without one shows the item's normal image).
        Image background = item->backgroundImageForState(state);
        if (background.isNull())
            background = item->backgroundImageForState(Button::Normal);
        if (background.isNull())
            background = BarButtonItem::appearanceBackgroundImage(item->style(), state);
        if (background.isNull() && state != Button::Selected)
            background = builtInButtonImage(false, done, state == Button::Highlighted);
        if (!background.isNull())
            button->setBackgroundImage(background, state);
    }
    // A Plain item with no image of its own, and no appearance image looked up with state 0, has
    // its normal and highlighted backgrounds cleared. Only its title and image are then drawn.
    if (item->style() == BarButtonItem::Plain && item->backgroundImageForState(Button::Normal).isNull()
        && BarButtonItem::appearanceBackgroundImage(item->style(), 0).isNull())
        button->setBackgroundImage(Image(), Button::Normal), button->setBackgroundImage(Image(), Button::Highlighted);
    button->setTitle(item->title());
    button->setImage(item->image());
    button->setFont(Font::boldSystemFont(12));
    button->setTitleColor(Qt::white, Button::Normal);
    button->setTitleShadowColor(QColor(0, 0, 0, 120), Button::Normal);
    button->setTitleShadowOffset(QPointF(0, -1));
    button->setContentEdgeInsets(QMargins(9, 0, 9, 0));
    button->setEnabled(item->isEnabled());
    QPointer<BarButtonItem> guard(item);
    // The guard keeps a tap from triggering an item that has been deleted since the button was
    // made.
    button->addAction([guard] {
        if (guard)
            guard->trigger();
    });
    return button;
}

void NavigationBar::rebuild()
{
    detachCustomViews();
    for (Button **button : {&m_backButton, &m_leftButton, &m_rightButton}) {
        // Deferred deletion keeps a button alive until control returns to the event loop. Because
        // of this, a rebuild started from within that button's own click does not delete it in the
        // middle of the call.
        if (*button) {
            (*button)->hide();
            (*button)->deleteLater();
            *button = nullptr;
        }
    }
    m_titleLabel->setText(m_top ? m_top->title() : QString());
    // With no top item, only the empty title label is shown.
    if (!m_top) {
        m_titleLabel->show();
        layoutSubviews();
        return;
    }
    if (View *titleView = m_top->titleView()) {
        // The size is recorded only the first time a given view is seen. Layout may shrink the
        // view later, but its original size is kept.
        if (m_sizedTitleView != titleView) {
            m_sizedTitleView = titleView;
            m_titleViewSize = titleView->size();
        }
        m_titleView = titleView;
        addSubview(titleView);
        m_titleLabel->hide();
    } else {
        m_titleLabel->show();
    }
    // A left item takes the place of the back button.
    if (BarButtonItem *left = m_top->leftBarButtonItem()) {
        if (View *custom = left->customView()) {
            m_leftCustom = custom;
            addSubview(custom);
        } else {
            m_leftButton = makeButton(left);
            m_leftButton->show();
        }
    } else if (m_back && !m_top->hidesBackButton()) {
        m_backButton = new Button(this, Button::Custom);
        m_backButton->setObjectName(QStringLiteral("NavigationBar.back"));
        for (int state : {int(Button::Normal), int(Button::Highlighted)}) {
            Image background = BarButtonItem::appearanceBackButtonBackgroundImage(state);
            if (background.isNull())
                background = builtInButtonImage(true, false, state == Button::Highlighted);
            m_backButton->setBackgroundImage(background, state);
        }
        m_backButton->setTitle(backTitleFor(m_back));
        m_backButton->setFont(Font::boldSystemFont(12));
        m_backButton->setTitleColor(Qt::white, Button::Normal);
        m_backButton->setTitleShadowColor(QColor(0, 0, 0, 120), Button::Normal);
        m_backButton->setTitleShadowOffset(QPointF(0, -1));
        // The left inset of 15 keeps the title clear of the arrow point.
        m_backButton->setContentEdgeInsets(QMargins(15, 0, 8, 0));
        connect(m_backButton, &Button::clicked, this, &NavigationBar::backTapped);
        m_backButton->show();
    }
    if (BarButtonItem *right = m_top->rightBarButtonItem()) {
        if (View *custom = right->customView()) {
            m_rightCustom = custom;
            addSubview(custom);
        } else {
            m_rightButton = makeButton(right);
            m_rightButton->show();
        }
    }
    layoutSubviews();
}

void NavigationBar::layoutSubviews()
{
    const int margin = 5;
    auto place = [&](View *view, bool leftSide) -> int {
        if (!view)
            return 0;
        QSize size = view->size();
        // Buttons are sized to fit 120 by 30, with their width clamped to 48–120 and their height
        // fixed at 30. Custom views keep their own size.
        if (qobject_cast<Button *>(view)) {
            const QSize fit = view->sizeThatFits(QSize(120, 30));
            size = QSize(qBound(48, fit.width(), 120), 30);
        }
        const int x = leftSide ? margin : width() - margin - size.width();
        view->setFrame(QRect(x, (height() - size.height()) / 2, size.width(), size.height()));
        return size.width() + margin;
    };
    // The left side shows the back button first, then the left button, then the left custom view.
    const int left = place(m_backButton ? m_backButton : m_leftButton ? static_cast<View *>(m_leftButton) : m_leftCustom.data(), true);
    const int right = place(m_rightButton ? static_cast<View *>(m_rightButton) : m_rightCustom.data(), false);
    // Both sides are reserved the wider side's width, so the title stays centred. For example, in
    // a 320-point bar with a 70-point back button and a 48-point right button, left is 75 and
    // right is 53. The title box then starts at 80 and is 160 wide.
    const int side = qMax(left, right) + margin;
    const QRect titleBox(side, 0, qMax(0, width() - 2 * side), height());
    m_titleLabel->setFrame(titleBox);
    if (m_titleView) {
        // The title view is centred on the whole bar, at its recorded size but no larger than the
        // title box.
        QRect frame(QPoint(0, 0), m_titleViewSize.boundedTo(titleBox.size()));
        frame.moveCenter(QRect(0, 0, width(), height()).center());
        m_titleView->setFrame(frame);
    }
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The bar's own image comes first, then the shared appearance image. The gradient is drawn
    // only when both are null.
    const Image background = !m_backgroundImage.isNull() ? m_backgroundImage : appearanceBackground();
    if (!background.isNull()) {
        background.draw(painter, rect());
        return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    // The tint is lightened towards the top, and a light line on the top edge and a dark line on
    // the bottom edge frame the bar.
    gradient.setColorAt(0, m_tintColor.lighter(150));
    gradient.setColorAt(0.5, m_tintColor.lighter(115));
    gradient.setColorAt(1, m_tintColor);
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(QColor(0, 0, 0, 140));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
