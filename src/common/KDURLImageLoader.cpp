/*
 * Loads images by http or https URL through a byte-bounded, least-recently-used memory cache, a
 * disk cache named by KDHelper::sha1 of the encoded URL, and the network. When the image is
 * already in memory or on disk at request time, the work goes to the local queue; otherwise it
 * goes to the network queue. There, a per-URL mutex serialises downloads and the caches are
 * checked again after it is taken. Results reach the block through MainQueue and are dropped if
 * the operation was cancelled by then. `m_cacheMutex` guards the cache map, the recency list, the
 * byte count and the download-lock map, and the *Locked methods expect it held.
 */
#include "common/KDURLImageLoader.h"

#include "common/KDHelper.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

constexpr int kCancelPollMs = 50;

} // namespace

std::unique_ptr<KDURLImageLoader> KDURLImageLoader::withRelativeCachePath(const QString &relativePath)
{
    // The relative path is joined under the caches directory with a single '/'.
    return std::make_unique<KDURLImageLoader>(Paths::cachesDirectory() + QLatin1Char('/') + relativePath);
}

KDURLImageLoader::KDURLImageLoader(const QString &absolutePath)
    : m_localImageBasePath(absolutePath)
    , m_localRequestImageQueue(std::make_unique<OperationQueue>(10, QStringLiteral("KDURLImageLoader.local")))
    , m_networkRequestImageQueue(std::make_unique<OperationQueue>(kConcurrentDownloads, QStringLiteral("KDURLImageLoader.network")))
{
    // The directory is created up front so that downloads can write their files into it.
    m_imageCache.reserve(50);
    QDir().mkpath(m_localImageBasePath);
}

KDURLImageLoader::~KDURLImageLoader()
{
    // Cancelled operations never call their blocks; a running download sees the cancel and aborts.
    m_networkRequestImageQueue->cancelAllOperations();
    m_localRequestImageQueue->cancelAllOperations();
    m_networkRequestImageQueue.reset();
    m_localRequestImageQueue.reset();
}

void KDURLImageLoader::setTimeouts(int idleTimeoutMs, int transferTimeoutMs)
{
    // Both values are clamped to at least 1 ms, since a transfer timeout of 0 would switch Qt's
    // idle timeout off. They are atomics because worker threads read them while downloading.
    m_idleTimeoutMs.store(std::max(1, idleTimeoutMs));
    m_transferTimeoutMs.store(std::max(1, transferTimeoutMs));
}

KDURLImageLoaderOperationPtr KDURLImageLoader::loadImageWithURLString(const QString &text, CompletionBlock block)
{
    // Even an empty string answers through the block, asynchronously on the main queue with a null
    // image, while the caller gets no operation.
    if (text.isEmpty()) {
        MainQueue::async([block = std::move(block)] {
            if (block)
                block(QImage());
        });
        return nullptr;
    }
    return loadImageWithURL(QUrl(text), std::move(block));
}

KDURLImageLoaderOperationPtr KDURLImageLoader::loadImageWithURL(const QUrl &url, CompletionBlock block)
{
    // URLs other than http or https, or without a host, are refused in the same way.
    if (!isFetchable(url)) {
        MainQueue::async([block = std::move(block)] {
            if (block)
                block(QImage());
        });
        return nullptr;
    }
    const QString path = imagePathFromURL(url);
    if (imageStoredInMemoryOrLocallyAtPath(path)) {
        // The choice of queue depends on the state at request time. When the operation runs it
        // falls back from memory to disk, and returns a null image if neither holds the picture
        // any more.
        auto operation = std::make_shared<KDURLImageLoaderOperation>(url, [this, path, block](KDURLImageLoaderOperation &op) {
            complete(op.shared_from_this(), block, imageFromCacheOrDisk(path));
        });
        m_localRequestImageQueue->addOperation(operation);
        return operation;
    }
    auto operation = std::make_shared<KDURLImageLoaderOperation>(url, [this, url, path, block](KDURLImageLoaderOperation &op) {
        // One download per URL at a time; an earlier one may have filled the cache meanwhile.
        const std::shared_ptr<std::mutex> lock = downloadLock(path);
        std::lock_guard<std::mutex> downloading(*lock);
        QImage image;
        // Checked again under the lock, so a second request for the same URL reuses the file the
        // first one just stored instead of downloading again.
        if (imageStoredInMemoryOrLocallyAtPath(path))
            image = imageFromCacheOrDisk(path);
        if (image.isNull() && !op.isCancelled())
            image = downloadAndStore(url, path, op);
        complete(op.shared_from_this(), block, image);
    });
    m_networkRequestImageQueue->addOperation(operation);
    return operation;
}

void KDURLImageLoader::complete(const KDURLImageLoaderOperationPtr &operation, const CompletionBlock &block,
                                const QImage &image)
{
    // The cancel check happens on the main queue at delivery time, so a cancel made after the work
    // finished still suppresses the block. The captured operation pointer keeps the operation
    // alive until then.
    MainQueue::async([operation, block, image] {
        if (!operation->isCancelled() && block)
            block(image);
    });
}

void KDURLImageLoader::invalidateImageWithURL(const QUrl &url)
{
    const QString path = imagePathFromURL(url);
    // The disk file is removed before the memory entry; an operation already running can still
    // deliver the old image.
    QFile::remove(path);
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    removeLocked(path);
}

void KDURLImageLoader::invalidateImageWithURLString(const QString &text)
{
    if (text.isEmpty())
        return;
    invalidateImageWithURL(QUrl(text));
}

void KDURLImageLoader::clearImageCacheMemory()
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_imageCache.clear();
    m_recentlyUsed.clear();
    m_imageCacheBytes = 0;
}

qint64 KDURLImageLoader::memoryCacheBytes() const
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return m_imageCacheBytes;
}

std::optional<QImage> KDURLImageLoader::cachedLocked(const QString &path)
{
    const auto it = m_imageCache.constFind(path);
    if (it == m_imageCache.constEnd())
        return std::nullopt;
    // A hit moves the entry to the front of the recency list, so eviction, which takes from the
    // back, spares it.
    m_recentlyUsed.splice(m_recentlyUsed.begin(), m_recentlyUsed, it.value());
    return it.value()->image;
}

void KDURLImageLoader::insertLocked(const QString &path, const QImage &image)
{
    // Any old entry for the path is removed first, so its bytes are not counted twice.
    removeLocked(path);
    const qint64 bytes = image.sizeInBytes();
    // An image bigger than the whole budget is not cached at all. Otherwise the oldest entries are
    // evicted until it fits: with a budget of 100 and 90 used, adding 20 evicts entries until at
    // most 80 remain.
    if (bytes > kMemoryCacheBytes)
        return;
    while (m_imageCacheBytes + bytes > kMemoryCacheBytes && !m_recentlyUsed.empty()) {
        const CacheEntry &oldest = m_recentlyUsed.back();
        m_imageCacheBytes -= oldest.image.sizeInBytes();
        m_imageCache.remove(oldest.path);
        m_recentlyUsed.pop_back();
    }
    m_recentlyUsed.push_front({path, image});
    // The map stores list iterators; `std::list` iterators stay valid while other entries are
    // spliced or erased.
    m_imageCache.insert(path, m_recentlyUsed.begin());
    m_imageCacheBytes += bytes;
}

void KDURLImageLoader::removeLocked(const QString &path)
{
    const auto it = m_imageCache.find(path);
    if (it == m_imageCache.end())
        return;
    m_imageCacheBytes -= it.value()->image.sizeInBytes();
    m_recentlyUsed.erase(it.value());
    m_imageCache.erase(it);
}

std::shared_ptr<std::mutex> KDURLImageLoader::downloadLock(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    // Entries whose mutex no operation holds any more are pruned on each call, so the map only
    // keeps URLs with a download in flight.
    for (auto it = m_downloadLocks.begin(); it != m_downloadLocks.end();)
        it = it->second.expired() ? m_downloadLocks.erase(it) : std::next(it);
    // The map holds weak pointers, so each running operation's copy keeps the mutex alive, and two
    // operations for one path share it.
    std::shared_ptr<std::mutex> download = m_downloadLocks[path].lock();
    if (!download) {
        download = std::make_shared<std::mutex>();
        m_downloadLocks[path] = download;
    }
    return download;
}

QImage KDURLImageLoader::decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Backstop for formats whose header gives no size: nothing larger than the largest picture.
    reader.setAllocationLimit(int(qint64(kMaximumPictureSide) * kMaximumPictureSide * 4 / (1024 * 1024)));
    const QSize announced = reader.size();
    // When the header announces a size, a picture that is too large is refused before any pixel is
    // decoded.
    if (announced.isValid() && (announced.width() > kMaximumPictureSide || announced.height() > kMaximumPictureSide))
        return QImage();
    const QImage image = reader.read();
    // Checked again after decoding for formats whose header gave no size.
    if (image.width() > kMaximumPictureSide || image.height() > kMaximumPictureSide)
        return QImage();
    return image;
}

QString KDURLImageLoader::imagePathFromURL(const QUrl &url) const
{
    return m_localImageBasePath + QLatin1Char('/') + KDHelper::sha1(QString::fromLatin1(url.toEncoded()));
}

bool KDURLImageLoader::imageStoredInMemoryOrLocallyAtPath(const QString &path) const
{
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (m_imageCache.contains(path))
            return true;
    }
    return QFileInfo::exists(path);
}

QImage KDURLImageLoader::imageFromCacheOrDisk(const QString &path)
{
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (const std::optional<QImage> cached = cachedLocked(path))
            return *cached;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    // Reading one byte past the limit detects an oversized file without reading all of it.
    const QByteArray bytes = file.read(kMaximumDownloadBytes + 1);
    file.close();
    const QImage image = bytes.size() > kMaximumDownloadBytes ? QImage() : decodePicture(bytes);
    if (image.isNull()) {
        // Not an image (damaged, too large or left by an older version): drop it so the URL
        // downloads again.
        QFile::remove(path);
        return QImage();
    }
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    insertLocked(path, image);
    return image;
}

QImage KDURLImageLoader::downloadAndStore(const QUrl &url, const QString &path, const Operation &operation)
{
    const std::optional<QByteArray> bytes = download(url, operation);
    if (!bytes)
        return QImage();
    // Decoding happens before writing, so bytes that are not an acceptable picture never reach the
    // disk cache.
    const QImage image = decodePicture(*bytes);
    if (image.isNull())
        return QImage();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves no partial file. The image is cached in memory even then.
    if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size())
        file.commit();
    else
        file.cancelWriting();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    insertLocked(path, image);
    return image;
}

// Runs on a worker thread with its own manager and a nested event loop. The loop ends when the
// reply finishes, and `fail` aborts the reply, which also finishes it.
std::optional<QByteArray> KDURLImageLoader::download(const QUrl &url, const Operation &operation) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The longest silence, before and after the headers.
    request.setTransferTimeout(m_idleTimeoutMs.load());

    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool failed = false;
    const auto fail = [&] {
        if (failed)
            return;
        failed = true;
        reply->abort();
    };
    const auto readAvailable = [&] {
        // Asks for no more than the remaining allowance plus one byte, so the body never exceeds
        // the limit by more than one byte, and that extra byte is what triggers `fail`.
        body += reply->read(kMaximumDownloadBytes + 1 - body.size());
        if (body.size() > kMaximumDownloadBytes)
            fail();
    };

    QEventLoop loop;
    QTimer transferTimer;
    transferTimer.setSingleShot(true);
    // The transfer timer bounds the whole download, while the request's transfer timeout only
    // bounds silences.
    QObject::connect(&transferTimer, &QTimer::timeout, &loop, fail);
    QTimer cancelTimer;
    // Cancellation is polled every 50 ms because the operation has no signal of its own.
    QObject::connect(&cancelTimer, &QTimer::timeout, &loop, [&] {
        if (operation.isCancelled())
            fail();
    });
    // A declared Content-Length above the limit aborts before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > kMaximumDownloadBytes)
            fail();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, readAvailable);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    transferTimer.start(m_transferTimeoutMs.load());
    cancelTimer.start(kCancelPollMs);
    // The loop only runs if the reply has not already finished, because a `finished` emitted
    // before exec would never quit it.
    if (!reply->isFinished())
        loop.exec();
    // Takes whatever data arrived after the last `readyRead`.
    if (!failed)
        readAvailable();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 2xx status with no network error and no local abort counts as success.
    const bool ok = !failed && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    // The reply is deleted here, while its manager still exists.
    delete reply;
    if (!ok)
        return std::nullopt;
    return body;
}
