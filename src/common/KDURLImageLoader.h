#pragma once
// Loads images by URL through a memory cache and a file cache, and hands each image (or a null
// image when the load failed) to a completion block on the main queue, exactly once per load
// unless the caller cancels the answered operation first.
//
// Only http and https URLs are fetched, one download at a time, each with a connect time-out, a
// transfer time-out and a size limit; a reply that is not 2xx, or bytes that are not an image, fail
// the load and leave nothing cached. Cache files are named by the SHA-1 of the URL, hold the
// downloaded bytes unchanged and are written atomically. Cached reads run up to ten at a time.
// Public members are called on the main thread; the memory cache is shared with the two queues
// under one lock. The loader owns its queues; destroying it cancels what waits and aborts a running
// download.
#include "common/KDURLImageLoaderOperation.h"
#include "platform/OperationQueue.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KDURLImageLoader {
public:
    using CompletionBlock = std::function<void(const QImage &image)>;

    static constexpr qint64 kMaximumDownloadBytes = 10 * 1024 * 1024;
    static constexpr int kDefaultConnectTimeoutMs = 15000;
    static constexpr int kDefaultTransferTimeoutMs = 60000;

    // The cache folder is the Caches folder + the relative path.
    static std::unique_ptr<KDURLImageLoader> withRelativeCachePath(const QString &relativePath);
    // Creates the folder, with intermediate folders, when it does not exist (a failure is ignored).
    explicit KDURLImageLoader(const QString &absolutePath);
    ~KDURLImageLoader();
    KDURLImageLoader(const KDURLImageLoader &) = delete;
    KDURLImageLoader &operator=(const KDURLImageLoader &) = delete;

    // Null (with the block called with a null image, later on the main queue) for an empty URL or
    // one that is not http or https.
    KDURLImageLoaderOperationPtr loadImageWithURL(const QUrl &url, CompletionBlock block);
    KDURLImageLoaderOperationPtr loadImageWithURLString(const QString &text, CompletionBlock block);

    // Deletes the cache file (a failure is ignored) and the memory entry of the URL.
    void invalidateImageWithURL(const QUrl &url);
    void invalidateImageWithURLString(const QString &text);
    void clearImageCacheMemory();

    QString imagePathFromURL(const QUrl &url) const;
    bool imageStoredInMemoryOrLocallyAtPath(const QString &path) const;
    // The memory entry, else the image read from the file (then kept in memory); null when neither
    // exists. A file that is not an image is removed.
    QImage imageFromCacheOrDisk(const QString &path);

    QString localImageBasePath() const { return m_localImageBasePath; }

    // Connect: until the reply's headers arrive (and the longest silence afterwards);
    // transfer: the longest whole download.
    void setTimeouts(int connectTimeoutMs, int transferTimeoutMs);

private:
    // The downloaded bytes, or nothing when the download failed, was cancelled or was too large.
    std::optional<QByteArray> download(const QUrl &url, const Operation &operation) const;
    QImage downloadAndStore(const QUrl &url, const QString &path, const Operation &operation);
    void complete(const KDURLImageLoaderOperationPtr &operation, const CompletionBlock &block, const QImage &image);

    QString m_localImageBasePath;
    std::atomic<int> m_connectTimeoutMs{kDefaultConnectTimeoutMs};
    std::atomic<int> m_transferTimeoutMs{kDefaultTransferTimeoutMs};
    mutable std::mutex m_cacheMutex;
    QHash<QString, QImage> m_imageCache;
    // Last: destroyed first, while what their operations use still exists.
    std::unique_ptr<OperationQueue> m_localRequestImageQueue;
    std::unique_ptr<OperationQueue> m_networkRequestImageQueue;
};
