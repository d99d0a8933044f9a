#pragma once
// What a screen shows in the tab bar: a title, an image and a selected image, and a badge. Plain
// images are drawn tinted (bright when selected, grey otherwise); images set with
// `setFinishedSelectedImage` are drawn as they are. `changed` tells the bar to redraw. Main thread.
#include "platform/ui/Image.h"

#include <QObject>
#include <QString>

class TabBarItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(Image image READ image WRITE setImage)
    Q_PROPERTY(QString badgeValue READ badgeValue WRITE setBadgeValue)

public:
    TabBarItem() = default;
    TabBarItem(const QString &title, const Image &image);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    Image image() const { return m_image; }
    void setImage(const Image &image);
    Image selectedImage() const { return m_selectedImage.isNull() ? m_image : m_selectedImage; }
    // Images drawn untinted: `selected` while the tab is selected, `unselected` otherwise.
    void setFinishedSelectedImage(const Image &selected, const Image &unselected);
    bool hasFinishedImages() const { return m_finished; }
    QString badgeValue() const { return m_badge; }
    void setBadgeValue(const QString &badge);

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    Image m_image;
    Image m_selectedImage;
    bool m_finished = false;
    QString m_badge;
};
