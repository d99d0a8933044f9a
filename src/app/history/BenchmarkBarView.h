#pragma once
// One bar of the history chart: a bucket in the sheet's "$benchmarkBarColor" (red) with rounded
// corners and a faint highlight along its top, over a shadow picture ("benchmark_bar_shadow.png", at
// its own size along the top edge). The bucket starts 4 points below the bar's top edge and follows
// the bar's size, and the bar clips it: a bar h + 4 points tall shows h points of red. Main thread
// only; the bar owns its views.
#include "platform/ui/View.h"
#include "platform/ui/ImageView.h"

#include <QPointer>


class BenchmarkBarView : public View {
    Q_OBJECT
public:
    static const QString kShadowImageName; // "benchmark_bar_shadow.png"
    static constexpr int kBucketInset = 4;
    static constexpr int kBucketWidth = 16;
    static QColor bucketColor();           // the global sheet's "$benchmarkBarColor"

    explicit BenchmarkBarView(const QRect &frame, QWidget *parent = nullptr);

    ImageView *shadowView() const { return m_shadowView; }
    View *bucketView() const { return m_bucketView; }
    View *highlightView() const { return m_highlightView; }

private:
    QPointer<ImageView> m_shadowView;
    QPointer<View> m_bucketView;
    QPointer<View> m_highlightView;
};
