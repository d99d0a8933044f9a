/*
 * Builds the history bar from three layers: the shadow picture across the whole bar, the coloured
 * bucket inset from its top-left corner, and a thin highlight line inside the bucket. Autoresizing
 * masks keep each layer following the size of the layer it sits in.
 */
#include "app/history/BenchmarkBarView.h"

#include "app/tools/HeartrateStyleSheet.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

const QString BenchmarkBarView::kShadowImageName = QStringLiteral("benchmark_bar_shadow.png");

QColor BenchmarkBarView::bucketColor()
{
    return HeartrateStyleSheet::colorForVariableName(QStringLiteral("$benchmarkBarColor"));
}

BenchmarkBarView::BenchmarkBarView(const QRect &frame, QWidget *parent) : View(frame, parent)
{
    setObjectName(QStringLiteral("BenchmarkBarView"));
    setBackgroundColor(Qt::transparent);
    // A View clips its children to its bounds.
    m_shadowView = new ImageView(this);
    m_shadowView->setImage(Image::named(kShadowImageName));
    m_shadowView->setContentMode(ImageView::Top);
    m_shadowView->setFrame(QRect(0, 0, frame.width(), frame.height()));
    m_shadowView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(m_shadowView);

    m_bucketView = new View(QRect(kBucketInset, kBucketInset, kBucketWidth, 0), this);
    m_bucketView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    m_bucketView->setCornerRadius(2);
    m_bucketView->setBackgroundColor(bucketColor());
    addSubview(m_bucketView);

    m_highlightView = new View(QRect(0, 0, kBucketWidth, 1), m_bucketView);
    // White at 35 % opacity: 0.35 × 255 + 0.5 = 89.75, which is truncated to an alpha of 89.
    m_highlightView->setBackgroundColor(QColor(255, 255, 255, int(0.35 * 255 + 0.5)));
    // A flexible bottom margin keeps the one-point line on the bucket's top edge while the
    // bucket's height changes.
    m_highlightView->setAutoresizingMask(FlexibleBottomMargin);
    m_bucketView->addSubview(m_highlightView);
}
