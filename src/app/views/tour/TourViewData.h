#pragma once
// One page of the tour: its title, picture and text. A value type; main thread (it holds an Image).
#include "platform/ui/Image.h"

#include <QString>

class TourViewData {
public:
    TourViewData() = default;
    TourViewData(QString title, Image image, QString descriptionText);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    Image image() const { return m_image; }
    QString descriptionText() const { return m_descriptionText; }

private:
    QString m_title;
    Image m_image;
    QString m_descriptionText;
};
