/*
 * A clickable view whose title, title colour, shadow colour, image and background image are each
 * kept per control state, a bitmask built from highlighted, disabled and selected. Each lookup
 * falls back from the exact state to its selected and highlighted parts and then to Normal. Mouse
 * press, move and release drive the highlight, and a release inside the bounds calls click, which
 * emits clicked and runs the added actions in order. sizeThatFits and paintEvent measure the same
 * title, image and insets, so a button sized by one is laid out the same by the other.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Font.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

Button::Button(QWidget *parent, Type type)
    : View(parent), m_type(type), m_font(Font::boldSystemFont(15))
{
    // The button never takes keyboard focus; it reacts to the mouse or to click().
    setFocusPolicy(Qt::NoFocus);
    if (type == RoundedRect)
        m_titleColors[Normal] = QColor(50, 79, 133);
    else
        m_titleColors[Normal] = Qt::white;
    m_titleColors[Highlighted] = Qt::white;
    // Custom buttons have no highlighted colour, so a highlighted title falls back to the normal
    // colour.
    if (type == Custom)
        m_titleColors.erase(Highlighted);
}

template <typename T>
T Button::valueFor(const std::map<int, T> &values, int state) const
{
    // The exact state first, then its selected/highlighted parts, then normal.
    for (int candidate : {state, state & (Selected | Highlighted), state & Selected, state & Highlighted, int(Normal)}) {
        // Example: for Selected|Highlighted|Disabled the lookup tries that exact value, then
        // Selected|Highlighted (dropping Disabled), then Selected, then Highlighted, then Normal.
        const auto it = values.find(candidate);
        if (it != values.end())
            return it->second;
    }
    // With no entry for any candidate, the result is a default value (an empty title, an invalid
    // colour or a null image).
    return T();
}

QString Button::titleForState(int state) const { return valueFor(m_titles, state); }
QColor Button::titleColorForState(int state) const { return valueFor(m_titleColors, state); }
QColor Button::titleShadowColorForState(int state) const { return valueFor(m_titleShadowColors, state); }
Image Button::imageForState(int state) const { return valueFor(m_images, state); }
Image Button::backgroundImageForState(int state) const { return valueFor(m_backgroundImages, state); }

void Button::setTitle(const QString &title, int state)
{
    m_titles[state] = title;
    // The accessible name follows only the normal title.
    if (state == Normal)
        setAccessibleName(title);
    update();
}

void Button::setTitleColor(const QColor &color, int state)
{
    m_titleColors[state] = color;
    update();
}

void Button::setTitleShadowColor(const QColor &color, int state)
{
    m_titleShadowColors[state] = color;
    update();
}

void Button::setImage(const Image &image, int state)
{
    m_images[state] = image;
    update();
}

void Button::setBackgroundImage(const Image &image, int state)
{
    m_backgroundImages[state] = image;
    update();
}

void Button::setFont(const QFont &font)
{
    m_font = font;
    update();
}

void Button::setContentEdgeInsets(const QMargins &insets)
{
    m_contentInsets = insets;
    update();
}

void Button::setTitleShadowOffset(const QPointF &offset)
{
    m_titleShadowOffset = offset;
    update();
}

void Button::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void Button::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

int Button::state() const
{
    int state = Normal;
    if (m_highlighted)
        state |= Highlighted;
    // Disabled comes from the widget's enabled flag rather than a stored field; changeEvent
    // repaints the button when that flag changes.
    if (!isEnabled())
        state |= Disabled;
    if (m_selected)
        state |= Selected;
    return state;
}

void Button::addAction(std::function<void()> action)
{
    // Empty functions are dropped, so click can call every stored action without a check.
    if (action)
        m_actions.push_back(std::move(action));
}

void Button::click()
{
    // A disabled button neither emits clicked nor runs any action.
    if (!isEnabled())
        return;
    Q_EMIT clicked();
    const auto actions = m_actions; // an action may add actions or delete the button's owner
    for (const auto &action : actions)
        action();
}

QString Button::currentTitle() const
{
    return titleForState(state());
}

// The proposed size is ignored. Example: a 40 px title, a 20 px image and insets of 5 on each side
// give a width of 70; a background image 80 px wide raises it to 80, and the slack makes the
// result 82.
QSize Button::sizeThatFits(const QSize &) const
{
    const QFontMetricsF metrics(m_font);
    const Image image = imageForState(state());
    const Image background = backgroundImageForState(state());
    qreal width = metrics.horizontalAdvance(currentTitle()) + image.size().width();
    qreal height = qMax(metrics.height(), image.size().height());
    width += m_contentInsets.left() + m_contentInsets.right();
    height += m_contentInsets.top() + m_contentInsets.bottom();
    if (!background.isNull()) {
        width = qMax(width, background.size().width());
        height = qMax(height, background.size().height());
    }
    // A little slack: text measured here must never be elided when drawn at the display's scale.
    return QSize(int(std::ceil(width)) + 2, int(std::ceil(height)));
}

void Button::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The view's own background is drawn first, then the state's background image or, for
    // RoundedRect without one, the built-in rounded box.
    drawBackground(painter);
    const int s = state();
    const Image background = backgroundImageForState(s);
    if (!background.isNull()) {
        background.draw(painter, rect());
    } else if (m_type == RoundedRect) {
        // Half-pixel insets keep the 1 px border inside the widget and sharp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
        painter.setBrush((s & Highlighted) ? QColor(1, 93, 230) : QColor(Qt::white));
        painter.drawRoundedRect(box, 8, 8);
    }
    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(m_contentInsets));
    const Image image = imageForState(s);
    const QString title = titleForState(s);
    const QFontMetricsF metrics(m_font);
    // The width is capped at one pixel over the content, matching the tolerance used below when
    // deciding whether to elide.
    const qreal titleWidth = title.isEmpty() ? 0 : qMin(metrics.horizontalAdvance(title), content.width() + 1);
    const qreal total = image.size().width() + titleWidth;
    // The image and title are centred together as one group.
    qreal x = content.center().x() - total / 2;
    if (!image.isNull()) {
        const QRectF imageBox(QPointF(x, content.center().y() - image.size().height() / 2), image.size());
        painter.save();
        // A highlighted image is dimmed to 60% opacity only when image adjustment is on and no
        // dedicated highlighted image exists.
        if ((s & Highlighted) && m_adjustsImage && !m_images.count(Highlighted))
            painter.setOpacity(0.6);
        image.draw(painter, imageBox);
        painter.restore();
        x += image.size().width();
    }
    if (!title.isEmpty()) {
        painter.setFont(m_font);
        const QRectF titleBox(x, content.top(), titleWidth, content.height());
        const QString shown = metrics.horizontalAdvance(title) <= content.width() + 1
            ? title
            : metrics.elidedText(title, Qt::ElideRight, content.width());
        const QColor shadow = titleShadowColorForState(s);
        // The shadow is drawn first, beneath the title, and only when its colour is valid and its
        // offset is non-zero.
        if (shadow.isValid() && !m_titleShadowOffset.isNull()) {
            painter.setPen(shadow);
            painter.drawText(titleBox.translated(m_titleShadowOffset), Qt::AlignCenter, shown);
        }
        QColor color = titleColorForState(s);
        // Without its own disabled colour, the fallback colour is drawn at 40% of its alpha.
        if ((s & Disabled) && !m_titleColors.count(Disabled))
            color.setAlphaF(color.alphaF() * 0.4);
        painter.setPen(color);
        painter.drawText(titleBox, Qt::AlignCenter, shown);
    }
}

void Button::mousePressEvent(QMouseEvent *event)
{
    // Buttons other than the left one go to the base class.
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    setHighlighted(true);
}

void Button::mouseMoveEvent(QMouseEvent *event)
{
    // While pressed, the highlight follows whether the pointer is inside the bounds.
    if (m_pressed)
        setHighlighted(rect().contains(event->position().toPoint()));
}

void Button::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a matching left press goes to the base class.
    if (!m_pressed) {
        View::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const bool inside = rect().contains(event->position().toPoint());
    // The highlight is cleared before click, so actions see the button in its normal state.
    setHighlighted(false);
    if (inside)
        click();
}

void Button::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    View::changeEvent(event);
}
