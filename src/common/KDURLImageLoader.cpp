#include "common/KDURLImageLoader.h"

#include "common/KDHelper.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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
    return std::make_unique<KDURLImageLoader>(Paths::cachesDirectory() + QLatin1Char('/') + relativePath);
}

KDURLImageLoader::KDURLImageLoader(const QString &absolutePath)
    : m_localImageBasePath(absolutePath)
    , m_localRequestImageQueue(std::make_unique<OperationQueue>(10, QStringLiteral("KDURLImageLoader.local")))
    , m_networkRequestImageQueue(std::make_unique<OperationQueue>(1, QStringLiteral("KDURLImageLoader.network")))
{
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

void KDURLImageLoader::setTimeouts(int connectTimeoutMs, int transferTimeoutMs)
{
    m_connectTimeoutMs.store(std::max(1, connectTimeoutMs));
    m_transferTimeoutMs.store(std::max(1, transferTimeoutMs));
}

KDURLImageLoaderOperationPtr KDURLImageLoader::loadImageWithURLString(const QString &text, CompletionBlock block)
{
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
    if (!isFetchable(url)) {
        MainQueue::async([block = std::move(block)] {
            if (block)
                block(QImage());
        });
        return nullptr;
    }
    const QString path = imagePathFromURL(url);
    if (imageStoredInMemoryOrLocallyAtPath(path)) {
        auto operation = std::make_shared<KDURLImageLoaderOperation>(url, [this, path, block](KDURLImageLoaderOperation &op) {
            complete(op.shared_from_this(), block, imageFromCacheOrDisk(path));
        });
        m_localRequestImageQueue->addOperation(operation);
        return operation;
    }
    auto operation = std::make_shared<KDURLImageLoaderOperation>(url, [this, url, path, block](KDURLImageLoaderOperation &op) {
        // An earlier download of the same URL may have filled the cache meanwhile.
        QImage image;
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
    MainQueue::async([operation, block, image] {
        if (!operation->isCancelled() && block)
            block(image);
    });
}

void KDURLImageLoader::invalidateImageWithURL(const QUrl &url)
{
    const QString path = imagePathFromURL(url);
    QFile::remove(path);
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_imageCache.remove(path);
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
        auto it = m_imageCache.constFind(path);
        if (it != m_imageCache.constEnd())
            return it.value();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = file.read(kMaximumDownloadBytes + 1);
    file.close();
    const QImage image = bytes.size() > kMaximumDownloadBytes ? QImage() : QImage::fromData(bytes);
    if (image.isNull()) {
        // Not an image (damaged or left by an older version): drop it so the URL downloads again.
        QFile::remove(path);
        return QImage();
    }
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_imageCache.insert(path, image);
    return image;
}

QImage KDURLImageLoader::downloadAndStore(const QUrl &url, const QString &path, const Operation &operation)
{
    const std::optional<QByteArray> bytes = download(url, operation);
    if (!bytes)
        return QImage();
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return QImage();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size())
        file.commit();
    else
        file.cancelWriting();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_imageCache.insert(path, image);
    return image;
}

std::optional<QByteArray> KDURLImageLoader::download(const QUrl &url, const Operation &operation) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    const int connectTimeout = m_connectTimeoutMs.load();
    request.setTransferTimeout(connectTimeout); // the longest silence, before and after the headers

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
        body += reply->read(kMaximumDownloadBytes + 1 - body.size());
        if (body.size() > kMaximumDownloadBytes)
            fail();
    };

    QEventLoop loop;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, fail);
    QTimer transferTimer;
    transferTimer.setSingleShot(true);
    QObject::connect(&transferTimer, &QTimer::timeout, &loop, fail);
    QTimer cancelTimer;
    QObject::connect(&cancelTimer, &QTimer::timeout, &loop, [&] {
        if (operation.isCancelled())
            fail();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        connectTimer.stop();
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > kMaximumDownloadBytes)
            fail();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, readAvailable);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    connectTimer.start(connectTimeout);
    transferTimer.start(m_transferTimeoutMs.load());
    cancelTimer.start(kCancelPollMs);
    if (!reply->isFinished())
        loop.exec();
    if (!failed)
        readAvailable();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !failed && reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    delete reply;
    if (!ok)
        return std::nullopt;
    return body;
}
