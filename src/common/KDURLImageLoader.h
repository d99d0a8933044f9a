#pragma once
// Loads images by URL through a memory cache and a file cache, and hands each image (or a null
// image when the load failed) to a completion block on the main queue, exactly once per load
// unless the caller cancels the answered operation first.
//
// Only http and https URLs are fetched, up to four downloads at a time (two loads of one URL share
// one download), each with an idle time-out (no byte for that long), an overall time-out and a size
// limit; a reply that is not 2xx, bytes that are not an image, or a picture wider or taller than
// 4096 pixels (read from its header, before anything is decoded) fail the load and leave nothing
// cached. Cache files are named by the SHA-1 of the URL, hold the downloaded bytes unchanged and are
// written atomically. The memory cache holds at most 64 MB of decoded pictures and drops the least
// recently used first. Cached reads run up to ten at a time.
//
// Public members are called on the main thread; the memory cache is shared with the two queues
// under one lock. The loader owns its queues; destroying it cancels what waits and aborts running
// downloads.
#include "common/KDURLImageLoaderOperation.h"
#include "platform/OperationQueue.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class KDURLImageLoader {
public:
    using CompletionBlock = std::function<void(const QImage &image)>;

    static constexpr qint64 kMaximumDownloadBytes = 10 * 1024 * 1024;
    static constexpr int kMaximumPictureSide = 4096;
    static constexpr qint64 kMemoryCacheBytes = 64 * 1024 * 1024;
    static constexpr int kConcurrentDownloads = 4;
    static constexpr int kDefaultIdleTimeoutMs = 10000;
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
    // exists. A file that is not an image, or a picture that is too large, is removed.
    QImage imageFromCacheOrDisk(const QString &path);
    // The decoded bytes the memory cache holds.
    qint64 memoryCacheBytes() const;

    QString localImageBasePath() const { return m_localImageBasePath; }

    // Idle: the longest time without a byte arriving (before and after the reply's headers);
    // transfer: the longest whole download.
    void setTimeouts(int idleTimeoutMs, int transferTimeoutMs);

    // The picture in `bytes`, or a null image when they are no image or one wider or taller than
    // kMaximumPictureSide (refused from the header, before decoding). Any thread.
    static QImage decodePicture(const QByteArray &bytes);

private:
    struct CacheEntry {
        QString path;
        QImage image;
    };

    // The downloaded bytes, or nothing when the download failed, was cancelled or was too large.
    std::optional<QByteArray> download(const QUrl &url, const Operation &operation) const;
    QImage downloadAndStore(const QUrl &url, const QString &path, const Operation &operation);
    void complete(const KDURLImageLoaderOperationPtr &operation, const CompletionBlock &block, const QImage &image);
    // Held while a URL downloads, so a second load of it waits and then finds the cache filled.
    std::shared_ptr<std::mutex> downloadLock(const QString &path);
    // Memory cache, under m_cacheMutex: the entry (made the most recent), insertion with eviction.
    std::optional<QImage> cachedLocked(const QString &path);
    void insertLocked(const QString &path, const QImage &image);
    void removeLocked(const QString &path);

    QString m_localImageBasePath;
    std::atomic<int> m_idleTimeoutMs{kDefaultIdleTimeoutMs};
    std::atomic<int> m_transferTimeoutMs{kDefaultTransferTimeoutMs};
    mutable std::mutex m_cacheMutex;
    std::list<CacheEntry> m_recentlyUsed;                               // guarded by m_cacheMutex; most recent first
    QHash<QString, std::list<CacheEntry>::iterator> m_imageCache;      // guarded by m_cacheMutex
    qint64 m_imageCacheBytes = 0;                                       // guarded by m_cacheMutex
    std::map<QString, std::weak_ptr<std::mutex>> m_downloadLocks;       // guarded by m_cacheMutex
    // Last: destroyed first, while what their operations use still exists.
    std::unique_ptr<OperationQueue> m_localRequestImageQueue;
    std::unique_ptr<OperationQueue> m_networkRequestImageQueue;
};
