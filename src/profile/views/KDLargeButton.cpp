/*
 * Builds a composite button from an image face, a left icon, a title and an optional subtitle, all
 * placed from the frame size once at construction, with a transparent touch surface stacked on
 * top. The surface reports press, drag-off and release to its owner through touchDown and
 * touchEnded, which swap the face image. A release inside the surface clicks it, and the surface's
 * action forwards to the stored action. The text setters store each value and push it straight to
 * the labels: the shared setters go to both labels, the subtitle setters only when a subtitle
 * label exists.
 */
#include "profile/views/KDLargeButton.h"

#include "platform/ui/Font.h"

#include <QMouseEvent>

#include <cmath>

// The touch surface: tells the large button when a touch starts, leaves the button and ends.
class KDLargeButtonSurface : public Button {
public:
    explicit KDLargeButtonSurface(KDLargeButton *owner)
        : Button(owner, Button::Custom), m_owner(owner)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only an enabled left press starts tracking; other buttons, and presses on a disabled
        // surface, leave the face alone.
        if (event->button() == Qt::LeftButton && isEnabled()) {
            m_tracking = true;
            m_owner->touchDown();
        }
        Button::mousePressEvent(event);
    }
    // Tracking stays on after leaving, so every later move outside resets the face again, and
    // coming back inside does not show the touched face until a new press.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Dragging off the button restores the normal face.
        if (m_tracking && !rect().contains(event->position().toPoint()))
            m_owner->touchEnded();
        Button::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The flag is read and cleared first, so a release with no tracked press neither restores
        // the face nor clicks.
        const bool tracking = m_tracking;
        m_tracking = false;
        // The base release handler is not called here, so the highlight is cleared directly.
        setHighlighted(false);
        if (!tracking)
            return;
        m_owner->touchEnded();
        // A release outside the surface restores the face without clicking.
        if (rect().contains(event->position().toPoint()))
            click();
    }

private:
    KDLargeButton *m_owner;
    bool m_tracking = false;
};

KDLargeButton::KDLargeButton(const QRect &frame, const Image &backgroundImage, const Image &backgroundImagePressed,
                             const Image &iconImage, std::function<void()> action, QWidget *parent)
    : KDLargeButton(frame, backgroundImage, backgroundImagePressed, iconImage, true, std::move(action), parent)
{
}

KDLargeButton::KDLargeButton(const QRect &frame, const Image &backgroundImage, const Image &backgroundImagePressed,
                             const Image &iconImage, bool usesSubtitle, std::function<void()> action, QWidget *parent)
    : View(frame, parent), m_backgroundImage(backgroundImage), m_backgroundImagePressed(backgroundImagePressed),
      m_action(std::move(action))
{
    const double w = frame.width();
    const double h = frame.height();
    setBackgroundColor(Qt::transparent);

    m_backgroundImageView = new ImageView(this);
    m_backgroundImageView->setImage(m_backgroundImage);
    m_backgroundImageView->setFrame(kFaceFrame);

    m_iconImageView = new ImageView(this);
    m_iconImageView->setImage(iconImage);
    m_iconImageView->setContentMode(ImageView::Center);
    // The icon column starts at x 20 and is a quarter of the width wide; the labels begin at that
    // same quarter mark.
    m_iconImageView->setFrame(QRect(20, 0, int(w * 0.25), int(h)));

    // With a subtitle, the title band is 40% of the height and ends at 60% of it; without one, the
    // band is half the height and centred. For a 320x68 frame with a subtitle, titleHeight is
    // 27.2, titleY 13.6 and titleWidth 240 - 22.67 = 217.33, so the title frame is (80, 14, 217,
    // 27) with a 22.6-point font.
    const double titleHeight = usesSubtitle ? h * 0.4 : h * 0.5;
    const double titleY = usesSubtitle ? h * 0.6 - titleHeight : h * 0.5 - titleHeight * 0.5;
    const double titleWidth = w * 0.75 - h / 3.0;
    m_titleLabel = new Label(this);
    m_titleLabel->setFont(Font::systemFont(titleHeight * 0.83));
    m_titleLabel->setFrame(QRect(int(w * 0.25), int(std::lround(titleY)), int(titleWidth), int(std::lround(titleHeight))));
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setBackgroundColor(Qt::transparent);

    if (usesSubtitle) {
        m_subTitleLabel = new Label(this);
        m_subTitleLabel->setFont(Font::systemFont(titleHeight * 0.5 * 0.9));
        // The subtitle sits 2 points below the title band, one point further right, and is half
        // its height. In the 320x68 example it lands at y 43, 14 high, with a 12.2-point font.
        m_subTitleLabel->setFrame(QRect(int(w * 0.25) + 1, int(std::lround(titleHeight + titleY + 2)), int(titleWidth),
                                        int(std::lround(titleHeight * 0.5))));
        m_subTitleLabel->setAdjustsFontSizeToFitWidth(true);
        m_subTitleLabel->setBackgroundColor(Qt::transparent);
    }

    m_button = new KDLargeButtonSurface(this);
    m_button->setBackgroundColor(Qt::transparent);
    m_button->setFrame(bounds());
    // A click runs m_action only when it is set, so an empty action makes the button inert.
    m_button->addAction([this] {
        if (m_action)
            m_action();
    });

    // Bottom to top: subtitle, face, icon, title, touch surface.
    if (m_subTitleLabel)
        m_subTitleLabel->lower();
    m_backgroundImageView->raise();
    m_iconImageView->raise();
    m_titleLabel->raise();
    m_button->raise();

    // The getters answer these cached values, which are read back from the labels so that
    // textFont() reports the size-derived font before any setter runs.
    m_textFont = m_titleLabel->font();
    m_textColor = m_titleLabel->textColor();
    if (m_subTitleLabel) {
        m_subtitleTextFont = m_subTitleLabel->font();
        m_subtitleTextColor = m_subTitleLabel->textColor();
    }
}

void KDLargeButton::touchDown()
{
    m_backgroundImageView->setImage(m_backgroundImagePressed);
}

void KDLargeButton::touchEnded()
{
    m_backgroundImageView->setImage(m_backgroundImage);
}

// This also overwrites the stored subtitle colour; to give the subtitle its own colour, call
// setSubtitleTextColor after this.
void KDLargeButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    m_subtitleTextColor = color;
    m_titleLabel->setTextColor(color);
    if (m_subTitleLabel)
        m_subTitleLabel->setTextColor(color);
}

void KDLargeButton::setTextShadowColor(const QColor &color)
{
    m_textShadowColor = color;
    m_subtitleTextShadowColor = color;
    m_titleLabel->setShadowColor(color);
    if (m_subTitleLabel)
        m_subTitleLabel->setShadowColor(color);
}

// Like the colour setter, this also replaces the subtitle's font, so a subtitle-only font must be
// set afterwards.
void KDLargeButton::setTextFont(const QFont &font)
{
    m_textFont = font;
    m_subtitleTextFont = font;
    m_titleLabel->setFont(font);
    if (m_subTitleLabel)
        m_subTitleLabel->setFont(font);
}

// The colour is stored even when there is no subtitle label, but it then reaches no label, because
// the layout is fixed at construction.
void KDLargeButton::setSubtitleTextColor(const QColor &color)
{
    m_subtitleTextColor = color;
    if (m_subTitleLabel)
        m_subTitleLabel->setTextColor(color);
}

void KDLargeButton::setSubtitleTextShadowColor(const QColor &color)
{
    m_subtitleTextShadowColor = color;
    if (m_subTitleLabel)
        m_subTitleLabel->setShadowColor(color);
}

void KDLargeButton::setSubtitleTextFont(const QFont &font)
{
    m_subtitleTextFont = font;
    if (m_subTitleLabel)
        m_subTitleLabel->setFont(font);
}

// The offset is vertical only; 1 puts the shadow one point below the text on both labels.
void KDLargeButton::setTextShadowOffset(int offset)
{
    m_textShadowOffset = offset;
    m_titleLabel->setShadowOffset(QPointF(0, offset));
    if (m_subTitleLabel)
        m_subTitleLabel->setShadowOffset(QPointF(0, offset));
}
