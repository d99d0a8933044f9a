/*
 * Holds one tour page by moving each argument into its member.
 */
#include "app/views/tour/TourViewData.h"

TourViewData::TourViewData(QString title, Image image, QString descriptionText)
    : m_title(std::move(title)), m_image(std::move(image)), m_descriptionText(std::move(descriptionText))
{
}
