#pragma once
// A button: title, title colours, images and background images per control state (normal,
// highlighted, disabled, selected; a state without its own value falls back to normal), a title
// font, content insets and the `clicked` signal on a press released inside. Without background
// images a RoundedRect button draws the phone's white rounded button; a Custom one draws nothing but
// its images and title. `click()` presses it from code (tests). Main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <QFont>
#include <QMargins>

#include <functional>
#include <map>

class Button : public View {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QColor titleColor READ titleColor WRITE setTitleColor)
    Q_PROPERTY(QFont font READ font WRITE setFont)
    Q_PROPERTY(Image image READ image WRITE setImage)
    Q_PROPERTY(Image backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted)
    Q_PROPERTY(QMargins contentEdgeInsets READ contentEdgeInsets WRITE setContentEdgeInsets)

public:
    // The phone platform's control-state values (the style sheet names them).
    enum State { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };
    Q_ENUM(State)
    enum Type { Custom, RoundedRect };

    explicit Button(QWidget *parent = nullptr, Type type = RoundedRect);

    Type type() const { return m_type; }

    QString titleForState(int state) const;
    void setTitle(const QString &title, int state);
    QColor titleColorForState(int state) const;
    void setTitleColor(const QColor &color, int state);
    QColor titleShadowColorForState(int state) const;
    void setTitleShadowColor(const QColor &color, int state);
    Image imageForState(int state) const;
    void setImage(const Image &image, int state);
    Image backgroundImageForState(int state) const;
    void setBackgroundImage(const Image &image, int state);

    // Normal-state shortcuts (the properties above).
    QString title() const { return titleForState(Normal); }
    void setTitle(const QString &title) { setTitle(title, Normal); }
    QColor titleColor() const { return titleColorForState(Normal); }
    void setTitleColor(const QColor &color) { setTitleColor(color, Normal); }
    Image image() const { return imageForState(Normal); }
    void setImage(const Image &image) { setImage(image, Normal); }
    Image backgroundImage() const { return backgroundImageForState(Normal); }
    void setBackgroundImage(const Image &image) { setBackgroundImage(image, Normal); }

    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QMargins contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const QMargins &insets);
    QPointF titleShadowOffset() const { return m_titleShadowOffset; }
    void setTitleShadowOffset(const QPointF &offset);
    // Dims the image while highlighted when it has no highlighted image (on by default).
    void setAdjustsImageWhenHighlighted(bool adjusts) { m_adjustsImage = adjusts; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // The current state: Normal, or a combination of Highlighted, Disabled and Selected.
    int state() const;

    // Runs `action` on every click (besides the `clicked` signal).
    void addAction(std::function<void()> action);
    // Presses the button from code (no effect while disabled).
    void click();

    QSize sizeThatFits(const QSize &size) const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template <typename T>
    T valueFor(const std::map<int, T> &values, int state) const;
    QString currentTitle() const;

    Type m_type;
    std::map<int, QString> m_titles;
    std::map<int, QColor> m_titleColors;
    std::map<int, QColor> m_titleShadowColors;
    std::map<int, Image> m_images;
    std::map<int, Image> m_backgroundImages;
    QFont m_font;
    QMargins m_contentInsets;
    QPointF m_titleShadowOffset{0, 0};
    bool m_adjustsImage = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_pressed = false;
    std::vector<std::function<void()>> m_actions;
};
