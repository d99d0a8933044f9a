#pragma once
// A widget with properties of every kind a sheet sets, a child label reachable as an object property,
// and methods: invokable ones that record their calls, and a slot that a sheet must not call.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <vector>

class StyledTestWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor MEMBER m_backgroundColor)
    Q_PROPERTY(QColor textColor MEMBER m_textColor)
    Q_PROPERTY(QImage image MEMBER m_image)
    Q_PROPERTY(QRectF frame MEMBER m_frame)
    Q_PROPERTY(QBrush fill MEMBER m_fill)
    Q_PROPERTY(double cornerRadius MEMBER m_cornerRadius)
    Q_PROPERTY(int count MEMBER m_count)
    Q_PROPERTY(bool highlighted MEMBER m_highlighted)
    Q_PROPERTY(QSize iconSize MEMBER m_iconSize)
    Q_PROPERTY(QPointF shadowOffset MEMBER m_shadowOffset)
    Q_PROPERTY(QMargins contentInsets MEMBER m_contentInsets)
    Q_PROPERTY(QColor readOnlyColor READ readOnlyColor)
    Q_PROPERTY(QLabel *titleLabel READ titleLabel)

public:
    explicit StyledTestWidget(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_titleLabel(new QLabel(this))
    {
    }

    struct TitleColorCall {
        QColor color;
        int state;
    };

    QColor m_backgroundColor;
    QColor m_textColor;
    QImage m_image;
    QRectF m_frame;
    QBrush m_fill;
    double m_cornerRadius = 0;
    int m_count = 0;
    bool m_highlighted = false;
    QSize m_iconSize;
    QPointF m_shadowOffset;
    QMargins m_contentInsets;
    std::vector<TitleColorCall> titleColorCalls;
    std::vector<int> cornerStyles;
    std::vector<double> spacings;
    int secret = 0;

    QColor readOnlyColor() const { return Qt::black; }
    QLabel *titleLabel() const { return m_titleLabel; }

    Q_INVOKABLE void setTitleColor(const QColor &color, int state) { titleColorCalls.push_back({color, state}); }
    Q_INVOKABLE void setCornerStyle(int style) { cornerStyles.push_back(style); }
    Q_INVOKABLE void setSpacing(double spacing) { spacings.push_back(spacing); }

public Q_SLOTS:
    void setSecret(int value) { secret = value; }

private:
    QLabel *m_titleLabel;
};

// An object whose invokable method deletes it, as a badly behaved view might.
class SelfDeletingObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int zCount MEMBER m_zCount)

public:
    Q_INVOKABLE void setGone(bool gone)
    {
        if (gone)
            delete this;
    }

    int m_zCount = 0;
};
