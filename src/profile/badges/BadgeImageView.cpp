/*
 * Builds a badge out of up to four stacked image views (back shadow, badge picture, front shadow,
 * placeholder) and fills them in stages. prepareForDisplay records the size the parts are made
 * for, shows the masked default badge as a placeholder, sets the shadows for the badge type and
 * starts the download. The loader's answer is checked against m_loadGeneration, then masked and
 * resized on the shared processing queue. The result returns to the main queue and is shown only
 * if m_loadBadgeOperation is still that operation. Each part keeps its design frame in a
 * "badgePartFrame" property, so every resize rescales from that frame and not from the last scaled
 * one.
 */
#include "profile/badges/BadgeImageView.h"

#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "profile/badges/BadgeImageCache.h"
#include "profile/badges/GamificationBadgeImage.h"

#include <QPainter>
#include <QThread>

#include <algorithm>

namespace {
const QString kDefaultBadge = QStringLiteral("me_badge-default");
const QString kBadgeMask = QStringLiteral("me_badge-mask");
const QString kShadowList = QStringLiteral("me_badge-shadow-list");
const QString kShadowListSmall = QStringLiteral("me_badge-shadow-list_small");
const QString kShadowBack = QStringLiteral("me_badge-shadow-back");
const QString kShadowFront = QStringLiteral("me_badge-shadow-front");

qreal screenScale()
{
    // Never below 1, so a profile reporting 0 or a fraction still gives one pixel per point, and
    // calculateScaleFactor never divides by zero.
    return std::max(1.0, DeviceProfile::current().screenScale);
}

// A bundle picture as a QImage (usable off the main thread), at the screen's scale when there is
// an "@2x" file.
QImage bundlePicture(const QString &name)
{
    const qreal scale = screenScale();
    // Only a file whose path contains "@2x." is marked with ratio 2; any other file keeps ratio 1,
    // so its point size equals its pixel size.
    const QString path = Bundle::main().imagePath(name, scale);
    QImage image(path);
    if (!image.isNull() && path.contains(QLatin1String("@2x.")))
        image.setDevicePixelRatio(2);
    return image;
}

// Called only on the main thread: QPixmap, unlike QImage, belongs to the GUI thread.
Image imageFrom(const QImage &picture)
{
    return Image(QPixmap::fromImage(picture));
}

// Points, rounded half away from zero: a 2x picture of 181 × 121 pixels is 90.5 × 60.5 points and
// gives 91 × 61.
QSize pointSize(const QImage &picture)
{
    const QSizeF size = picture.deviceIndependentSize();
    return QSize(qRound(size.width()), qRound(size.height()));
}
}

// At least two worker threads, more when Qt reports more cores.
OperationQueue &BadgeImageView::processingQueue()
{
    // Lives for the process: views of any screen may still hand work to it at exit.
    static OperationQueue *queue = new OperationQueue(std::max(2, QThread::idealThreadCount()), QStringLiteral("badge pictures"));
    return *queue;
}

// Only stores the settings; nothing is shown or loaded until the caller runs prepareForDisplay.
BadgeImageView *BadgeImageView::badgeWithURL(const QUrl &url, unsigned badgeType, KDURLImageLoader *imageLoader, const QRect &frame,
                                             QWidget *parent)
{
    auto *view = new BadgeImageView(url, parent);
    view->setFrame(frame);
    view->setBadgeType(badgeType);
    view->setImageLoader(imageLoader);
    return view;
}

BadgeImageView::BadgeImageView(const QUrl &url, QWidget *parent)
    : View(parent), m_imageURL(url)
{
    setBackgroundColor(Qt::transparent);
}

BadgeImageView::~BadgeImageView()
{
    // Stops queued processing and the download; any result that still arrives is dropped because
    // both handlers are bound to this view's lifetime.
    if (m_loadBadgeOperation)
        m_loadBadgeOperation->cancel();
    if (m_loadBadgeImageForURLOperation)
        m_loadBadgeImageForURLOperation->cancel();
}

void BadgeImageView::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // The detail scale factor and every part's frame follow each size change.
    calculateScaleFactor();
    layoutParts();
}

void BadgeImageView::layoutParts()
{
    for (ImageView *view : {m_bgShadowImageView.data(), m_badgeImageView.data(), m_fgShadowImageView.data(), m_placeholderImageView.data()}) {
        if (view)
            view->setFrame(scaledPartFrame(view->property("badgePartFrame").toRect()));
    }
}

QRect BadgeImageView::scaledPartFrame(const QRect &design) const
{
    // Parts not yet prepared (no size recorded), or a size that has not changed, keep the design
    // frame; the isEmpty test also keeps the divisions below off zero.
    if (m_partsMadeFor.isEmpty() || size() == m_partsMadeFor)
        return design;
    const qreal sx = qreal(width()) / m_partsMadeFor.width();
    const qreal sy = qreal(height()) / m_partsMadeFor.height();
    // Example: parts made for 200 × 200, view now 100 × 150, so sx 0.5 and sy 0.75; design (10,
    // 20, 180, 160) becomes (5, 15, 90, 120).
    return QRect(qRound(design.x() * sx), qRound(design.y() * sy), qRound(design.width() * sx), qRound(design.height() * sy));
}

void BadgeImageView::placePart(ImageView *view, const QRect &design)
{
    view->setProperty("badgePartFrame", design);
    view->setFrame(scaledPartFrame(design));
}

void BadgeImageView::calculateScaleFactor()
{
    if (m_originalSize.isEmpty())
        m_originalSize = bundlePicture(kDefaultBadge).deviceIndependentSize();
    // View width over the default badge's width in points, over the screen scale: default 100
    // wide, view 150, scale 2 gives 0.75. It stays 0 when the default picture fails to load.
    m_scaleFactor = m_originalSize.width() > 0 ? width() / m_originalSize.width() / screenScale() : 0;
}

void BadgeImageView::prepareForDisplay()
{
    // Parts are made for this size; a later resize (a carousel's) scales them.
    m_partsMadeFor = size();
    // Only the badge and the placeholder cover the whole view; the shadows get their own frames in
    // setupShadow.
    for (ImageView *view : {m_badgeImageView.data(), m_placeholderImageView.data()}) {
        if (view)
            placePart(view, QRect(QPoint(), m_partsMadeFor));
    }
    showBadgePlaceholder();
    setupShadow();
    setupBadge();
}

void BadgeImageView::resetBadge()
{
    m_imageURL = QUrl();
    // Bumping the generation makes a pending loader callback drop its picture; resetting
    // m_loadBadgeOperation makes a pending processing result fail its identity check.
    ++m_loadGeneration;
    if (m_loadBadgeOperation)
        m_loadBadgeOperation->cancel();
    m_loadBadgeOperation.reset();
    if (m_loadBadgeImageForURLOperation)
        m_loadBadgeImageForURLOperation->cancel();
    m_loadBadgeImageForURLOperation.reset();
    m_imageLoader = nullptr;
    if (m_badgeImageView)
        m_badgeImageView->setHidden(true);
}

ImageView *BadgeImageView::makeImageView()
{
    auto *view = new ImageView(this);
    // New parts use the recorded design size, so a part made after a carousel resize still scales
    // like the others.
    placePart(view, QRect(QPoint(), m_partsMadeFor.isEmpty() ? size() : m_partsMadeFor));
    view->setContentMode(ImageView::ScaleToFill);
    view->setUserInteractionEnabled(false);
    view->show();
    return view;
}

void BadgeImageView::restack()
{
    // From the bottom: back shadow, badge picture, front shadow, placeholder.
    for (ImageView *view : {m_bgShadowImageView.data(), m_badgeImageView.data(), m_fgShadowImageView.data(),
                            m_placeholderImageView.data()}) {
        if (view)
            view->raise();
    }
}

void BadgeImageView::showBadgePlaceholder()
{
    setupPlaceholder();
}

void BadgeImageView::setupPlaceholder()
{
    // Made once per view: a second prepareForDisplay keeps the existing placeholder.
    if (m_placeholderImageView)
        return;
    // Keyed by view size, so the default badge is masked and resized once per size for the
    // process.
    const QString name = BadgeImageCacheName(kDefaultBadge, QSizeF(size()));
    QImage picture = UIImageCachedWithName(name);
    if (picture.isNull()) {
        picture = GamificationBadgeImage::resizeImageToSize(
            GamificationBadgeImage::maskImageWithImage(bundlePicture(kDefaultBadge), bundlePicture(kBadgeMask)), QSizeF(size()),
            screenScale());
        UIImageAddToCache(picture, name);
    }
    m_placeholderImageView = makeImageView();
    m_placeholderImageView->setImage(imageFrom(picture));
    // A placeholder laid over an old badge also hides it.
    if (m_badgeImageView)
        m_badgeImageView->setHidden(true);
    restack();
}

void BadgeImageView::setupShadow()
{
    const int w = width();
    const int h = height();
    calculateScaleFactor(); // a view not shown yet has had no resize event
    // Detail shadows are scaled by m_scaleFactor and cached under the view size, from which that
    // factor follows.
    if (m_badgeType == Detail) {
        auto scaled = [this](const QString &base) {
            const QString name = BadgeImageCacheName(base, QSizeF(size()));
            QImage picture = UIImageCachedWithName(name);
            if (picture.isNull()) {
                picture = GamificationBadgeImage::resizeImageByFactor(bundlePicture(base), m_scaleFactor, screenScale());
                UIImageAddToCache(picture, name);
            }
            return picture;
        };
        const QImage back = scaled(kShadowBack);
        const QSize backSize = pointSize(back);
        // 40% of the free width and 25% of the free height, minus one: view 200 × 200 with a 150 ×
        // 160 shadow gives x = round(50 × 0.4 − 1) = 19 and y = round(40 × 0.25 − 1) = 9.
        setBackgroundShadowImageViewImage(imageFrom(back), QRect(qRound((w - backSize.width()) * 0.4 - 1),
                                                                 qRound((h - backSize.height()) * 0.25 - 1), backSize.width(),
                                                                 backSize.height()));
        const QImage front = scaled(kShadowFront);
        const QSize frontSize = pointSize(front);
        // Centred across and hanging 11 points below the bottom edge: a 40-point-high shadow in a
        // 200-point view starts at y 171.
        setForegroundShadowImageViewImage(imageFrom(front), QRect(qRound((w - frontSize.width()) * 0.5), h - frontSize.height() + 11,
                                                                  frontSize.width(), frontSize.height()));
        return;
    }
    // List uses the list shadow; Small, and any other type value, uses the small one, unscaled and
    // centred with integer halves.
    const Image shadow = Image::named(m_badgeType == List ? kShadowList : kShadowListSmall);
    const QSize shadowSize = shadow.size().toSize();
    setBackgroundShadowImageViewImage(
        shadow, QRect((w - shadowSize.width()) / 2, (h - shadowSize.height()) / 2, shadowSize.width(), shadowSize.height()));
    // A front shadow left over from a detail setup is removed; the QPointer then reads null, so a
    // later detail setup makes a new one.
    if (m_fgShadowImageView)
        delete m_fgShadowImageView.data();
}

void BadgeImageView::setBackgroundShadowImageViewImage(const Image &image, const QRect &frame)
{
    if (!m_bgShadowImageView)
        m_bgShadowImageView = makeImageView();
    placePart(m_bgShadowImageView, frame);
    m_bgShadowImageView->setImage(image);
    restack();
}

void BadgeImageView::setForegroundShadowImageViewImage(const Image &image, const QRect &frame)
{
    if (!m_fgShadowImageView)
        m_fgShadowImageView = makeImageView();
    placePart(m_fgShadowImageView, frame);
    m_fgShadowImageView->setImage(image);
    restack();
}

void BadgeImageView::setupBadge()
{
    // Without a loader the placeholder stays.
    if (!m_imageLoader)
        return;
    // Captured per request: a reset or a newer setupBadge increments it, so an older callback sees
    // a mismatch.
    const quint64 generation = ++m_loadGeneration;
    if (m_loadBadgeImageForURLOperation)
        m_loadBadgeImageForURLOperation->cancel();
    m_loadBadgeImageForURLOperation = m_imageLoader->loadImageWithURL(m_imageURL, bindToLifetime(this, [this, generation](const QImage &image) {
        // A null picture (failed download) keeps the placeholder.
        if (image.isNull() || generation != m_loadGeneration)
            return;
        m_loadBadgeImageForURLOperation.reset();
        processingQueue().addOperation(operationToSetupBadgeWithImage(image));
    }));
}

OperationPtr BadgeImageView::operationToSetupBadgeWithImage(const QImage &image)
{
    // Everything the worker needs (key, size, mask, scale) is captured here on the main thread, so
    // the view itself is never read from the worker.
    const QString name = BadgeImageCacheName(m_imageURL.toString(QUrl::FullyEncoded), QSizeF(size()));
    const QSizeF capturedSize(size());
    const QImage mask = bundlePicture(kBadgeMask);
    const qreal scale = screenScale();
    // Applied only while the view still waits for this very operation.
    auto hand = bindToLifetime(this, [this](const Operation *operation, const QImage &picture) {
        // Pointer identity: a newer operation or a reset replaces m_loadBadgeOperation, so this
        // result is ignored. The operation is dereferenced only after it matches the member, which
        // keeps it alive.
        if (m_loadBadgeOperation.get() != operation || operation->isCancelled())
            return;
        showProcessedBadge(picture);
    });
    auto operation = std::make_shared<Operation>([name, capturedSize, mask, scale, image, hand](Operation &self) {
        if (self.isCancelled())
            return;
        // Another view of the same URL and size may already have filled the cache, and then no
        // masking is done.
        QImage picture = UIImageCachedWithName(name);
        if (picture.isNull()) {
            const QImage masked = GamificationBadgeImage::maskImageWithImage(image, mask);
            // Cancellation is checked between the costly steps, so a reset stops the work early.
            if (self.isCancelled())
                return;
            picture = GamificationBadgeImage::resizeImageToSize(masked, capturedSize, scale);
            UIImageAddToCache(picture, name);
        }
        if (self.isCancelled())
            return;
        const Operation *identity = &self;
        MainQueue::async([hand, identity, picture]() mutable { hand(identity, picture); });
    });
    // Recorded before the queue runs it, so the result handler can match it.
    m_loadBadgeOperation = operation;
    return operation;
}

void BadgeImageView::showProcessedBadge(const QImage &picture)
{
    if (!m_badgeImageView)
        m_badgeImageView = makeImageView();
    m_badgeImageView->setHidden(false);
    // Set again in case the part was made before a resize.
    placePart(m_badgeImageView, QRect(QPoint(), m_partsMadeFor.isEmpty() ? size() : m_partsMadeFor));
    m_badgeImageView->setImage(imageFrom(picture));
    restack();
    // The placeholder is detached from the member at once: it fades out above the badge and is
    // deleted when the fade ends, and the QPointer covers a view destroyed first.
    if (QPointer<ImageView> placeholder = m_placeholderImageView) {
        m_placeholderImageView.clear();
        placeholder->raise();
        Animator::animate(kPlaceholderFadeSeconds, [placeholder] { placeholder->setAlpha(0); },
                          [placeholder](bool) {
                              if (placeholder)
                                  placeholder->deleteLater();
                          });
    }
}

QImage BadgeImageView::viewAsImageWithOffset(qreal offset)
{
    // Pending layout is applied first so the parts are drawn in place; DrawChildren alone paints
    // the children over the white fill and not the view's own background.
    layoutIfNeeded();
    const QSize pixels(qRound(width() + offset), qRound(height() + offset));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    render(&painter, QPoint(qRound(offset / 2), qRound(offset / 2)), QRegion(), QWidget::DrawChildren);
    painter.end();
    return picture;
}
