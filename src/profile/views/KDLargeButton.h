#pragma once
// The big image button of the start screen: a face image (normal and touched), an icon on the left
// and a title (with an optional subtitle below it), laid out once from the view's size at creation.
// A transparent touch surface covers the view: touching shows the touched face, leaving or lifting
// shows the normal face again, and lifting inside runs the action (as does `button()->click()`).
//
// Main thread only. The view owns its subviews and its action.
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QColor>
#include <QFont>
#include <QPointer>

#include <functional>

class KDLargeButton : public View {
    Q_OBJECT
public:
    // The face lies at this fixed place whatever the view's size.
    static constexpr QRect kFaceFrame{40, 12, 250, 44};

    KDLargeButton(const QRect &frame, const Image &backgroundImage, const Image &backgroundImagePressed, const Image &iconImage,
                  bool usesSubtitle, std::function<void()> action, QWidget *parent = nullptr);
    // With a subtitle.
    KDLargeButton(const QRect &frame, const Image &backgroundImage, const Image &backgroundImagePressed, const Image &iconImage,
                  std::function<void()> action, QWidget *parent = nullptr);

    // Title and subtitle both.
    void setTextColor(const QColor &color);
    void setTextShadowColor(const QColor &color);
    void setTextFont(const QFont &font);
    // The subtitle only.
    void setSubtitleTextColor(const QColor &color);
    void setSubtitleTextShadowColor(const QColor &color);
    void setSubtitleTextFont(const QFont &font);
    // Both labels' shadow goes (0, offset) from their text.
    void setTextShadowOffset(int offset);

    QColor textColor() const { return m_textColor; }
    QColor textShadowColor() const { return m_textShadowColor; }
    QFont textFont() const { return m_textFont; }
    int textShadowOffset() const { return m_textShadowOffset; }

    Button *button() const { return m_button; }
    ImageView *backgroundImageView() const { return m_backgroundImageView; }
    ImageView *iconImageView() const { return m_iconImageView; }
    Label *titleLabel() const { return m_titleLabel; }
    // Null without a subtitle.
    Label *subTitleLabel() const { return m_subTitleLabel; }
    Image backgroundImage() const { return m_backgroundImage; }
    Image backgroundImagePressed() const { return m_backgroundImagePressed; }

private:
    friend class KDLargeButtonSurface;
    void touchDown();
    void touchEnded();

    Button *m_button = nullptr;
    Image m_backgroundImage;
    Image m_backgroundImagePressed;
    ImageView *m_backgroundImageView = nullptr;
    ImageView *m_iconImageView = nullptr;
    Label *m_titleLabel = nullptr;
    Label *m_subTitleLabel = nullptr;
    QColor m_textColor;
    QColor m_textShadowColor;
    QFont m_textFont;
    QColor m_subtitleTextColor;
    QColor m_subtitleTextShadowColor;
    QFont m_subtitleTextFont;
    int m_textShadowOffset = 0;
    std::function<void()> m_action;
};
