#pragma once
// One badge: a round picture with a shadow. It shows a placeholder (the default badge, masked and
// sized to the view) until the badge picture has been loaded through the image loader, cut out by
// the mask picture and sized to the view on a worker thread; the result replaces the placeholder
// on the main thread (the placeholder fades out). Types: 0 list (grid), 1 small (the next badge of
// a stack), 2 detail (carousel, with a back and a front shadow scaled to the view).
//
// A newer load or a reset makes every older result void: results are recognised by their load and
// dropped. A failed download keeps the placeholder. Processed pictures are shared through the
// process-wide badge picture cache.
//
// Main thread only (the processing runs on the shared badge-processing queue and hands its result
// back to the main queue, bound to the view's lifetime). The loader is not owned and must outlive
// the view's loads (the achievement module's loader lives for the process).
#include "common/KDURLImageLoader.h"
#include "platform/OperationQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QUrl>

class BadgeImageView : public View {
    Q_OBJECT
public:
    enum BadgeType : unsigned { List = 0, Small = 1, Detail = 2 };

    static constexpr double kPlaceholderFadeSeconds = 0.25;

    static BadgeImageView *badgeWithURL(const QUrl &url, unsigned badgeType, KDURLImageLoader *imageLoader, const QRect &frame,
                                        QWidget *parent = nullptr);
    explicit BadgeImageView(const QUrl &url = QUrl(), QWidget *parent = nullptr);
    ~BadgeImageView() override;

    QUrl imageURL() const { return m_imageURL; }
    void setImageURL(const QUrl &url) { m_imageURL = url; }
    KDURLImageLoader *imageLoader() const { return m_imageLoader; }
    void setImageLoader(KDURLImageLoader *loader) { m_imageLoader = loader; }
    unsigned badgeType() const { return m_badgeType; }
    void setBadgeType(unsigned type) { m_badgeType = type; }
    float progress() const { return m_progress; }
    void setProgress(float progress) { m_progress = progress; }
    qreal scaleFactor() const { return m_scaleFactor; }

    // Placeholder, shadows, then the load. Set URL, loader, type and frame first.
    void prepareForDisplay();
    // Forgets the URL, voids every pending load and processing, forgets the loader and hides the
    // badge picture (a reused grid cell never shows its old badge).
    void resetBadge();
    // The view drawn into a new white picture (width + offset) x (height + offset), one pixel per
    // point, the view at (offset / 2, offset / 2).
    QImage viewAsImageWithOffset(qreal offset);

    // The parts, for the screens and tests (null until made).
    ImageView *badgeImageView() const { return m_badgeImageView; }
    ImageView *placeholderImageView() const { return m_placeholderImageView; }
    ImageView *backgroundShadowImageView() const { return m_bgShadowImageView; }
    ImageView *foregroundShadowImageView() const { return m_fgShadowImageView; }
    // The picture processing under way for this view (null when none).
    OperationPtr loadBadgeOperation() const { return m_loadBadgeOperation; }

    // The queue on which every badge view processes its pictures.
    static OperationQueue &processingQueue();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void calculateScaleFactor();
    void showBadgePlaceholder();
    void setupPlaceholder();
    void setupShadow();
    void setBackgroundShadowImageViewImage(const Image &image, const QRect &frame);
    void setForegroundShadowImageViewImage(const Image &image, const QRect &frame);
    void setupBadge();
    OperationPtr operationToSetupBadgeWithImage(const QImage &image);
    void showProcessedBadge(const QImage &picture);
    void restack();
    // Parts keep a frame for the size they were made for and are scaled to the view's size.
    void placePart(ImageView *view, const QRect &design);
    QRect scaledPartFrame(const QRect &design) const;
    void layoutParts();
    ImageView *makeImageView();

    QUrl m_imageURL;
    KDURLImageLoader *m_imageLoader = nullptr;
    unsigned m_badgeType = List;
    float m_progress = 0;
    OperationPtr m_loadBadgeOperation;
    KDURLImageLoaderOperationPtr m_loadBadgeImageForURLOperation;
    quint64 m_loadGeneration = 0;
    QSizeF m_originalSize;
    QSize m_partsMadeFor;
    qreal m_scaleFactor = 0;
    QPointer<ImageView> m_badgeImageView;
    QPointer<ImageView> m_bgShadowImageView;
    QPointer<ImageView> m_fgShadowImageView;
    QPointer<ImageView> m_placeholderImageView;
};
