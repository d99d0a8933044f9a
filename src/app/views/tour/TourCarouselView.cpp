/*
 * Builds one carousel page: a transparent view holding an aspect-fit image view, which
 * layoutSubviews keeps sized to the page's whole bounds.
 */
#include "app/views/tour/TourCarouselView.h"

#include "platform/ui/ImageView.h"

TourCarouselView::TourCarouselView(const QRect &frame, QWidget *parent) : View(frame, parent)
{
    setBackgroundColor(Qt::transparent);
    auto *imageView = new ImageView(this);
    imageView->setContentMode(ImageView::ScaleAspectFit);
    addSubview(imageView);
    m_tourImageView = imageView;
    // Sizes the image view to the starting frame at once, without waiting for a later layout pass.
    layoutSubviews();
}

void TourCarouselView::layoutSubviews()
{
    // Guards against the image view having been deleted, because the QPointer then reads null.
    if (m_tourImageView)
        m_tourImageView->setFrame(bounds());
}
