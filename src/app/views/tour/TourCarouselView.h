#pragma once
// One item of the tour's carousel: a clear view with the page's picture filling it (aspect fit).
// Main thread only; the view owns its image view.
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QPointer>


class TourCarouselView : public View {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 191;

    explicit TourCarouselView(const QRect &frame, QWidget *parent = nullptr);

    ImageView *tourImageView() const { return m_tourImageView; }

protected:
    void layoutSubviews() override;

private:
    QPointer<ImageView> m_tourImageView;
};
