/*
 * Exercises KDURLImageLoader end to end against a real HTTP server on the loopback interface.
 * LocalImageServer runs on its own thread and serves good images, error answers, oversized bodies,
 * oversized pictures and a route that blocks until release() is called. It counts hits per route
 * under a mutex, so tests can tell a download from a cache hit. Each test gets a fresh loader over
 * a temporary cache directory and starts loads whose completion blocks append into an Answers. It
 * then waits and drains the main queue before checking how many answers arrived.
 */
#include "common/KDURLImageLoader.h"

#include "support/Wait.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Encodes a solid-colour picture as PNG in memory, so routes can serve real image bytes without
// fixture files; the format picks how large the decoded picture is, for example Grayscale8 at 4096
// by 4096 gives 16 MB.
QByteArray pngBytes(int width, int height, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small HTTP server on 127.0.0.1 with a free port: images, failures and a stalled route.
class LocalImageServer {
public:
    LocalImageServer()
        : m_png(pngBytes(4, 3, qRgb(200, 10, 10)))
    {
        // Converted once and captured by value into each handler, so the handlers never touch
        // m_png from the server's worker threads.
        const std::string png = m_png.toStdString();
        m_server.Get("/image.png", [this, png](const httplib::Request &, httplib::Response &res) {
            count("/image.png");
            res.set_content(png, "image/png");
        });
        m_server.Get("/other.png", [this, png](const httplib::Request &, httplib::Response &res) {
            count("/other.png");
            res.set_content(png, "image/png");
        });
        m_server.Get("/missing.png", [this, png](const httplib::Request &, httplib::Response &res) {
            count("/missing.png");
            res.status = 404;
            // The body decodes as an image, so a null result here shows the loader goes by the
            // status code rather than by the bytes.
            res.set_content(png, "image/png"); // image bytes, but not a success
        });
        m_server.Get("/page.html", [this](const httplib::Request &, httplib::Response &res) {
            count("/page.html");
            res.set_content("<html><body>Not an image</body></html>", "text/html");
        });
        m_server.Get("/huge-chunked", [this](const httplib::Request &, httplib::Response &res) {
            count("/huge-chunked");
            // No length is declared, so the loader only learns the size as the chunks arrive: 256
            // KiB blocks keep coming until 11 MiB have been sent.
            res.set_chunked_content_provider("image/png", [](size_t offset, httplib::DataSink &sink) {
                static const std::string block(256 * 1024, 'x');
                if (offset >= 11u * 1024 * 1024) {
                    sink.done();
                    return true;
                }
                return sink.write(block.data(), block.size());
            });
        });
        m_server.Get("/huge-declared", [this](const httplib::Request &, httplib::Response &res) {
            count("/huge-declared");
            // The length is declared up front as 11 MiB; each call writes at most up to the end of
            // the current 256 KiB block, so the write never reads past the buffer.
            res.set_content_provider(11u * 1024 * 1024, "image/png", [](size_t offset, size_t length, httplib::DataSink &sink) {
                static const std::string block(256 * 1024, 'x');
                return sink.write(block.data(), std::min(length, block.size() - (offset % block.size())));
            });
        });
        // Pictures of the largest size (grey: 16 MB each decoded), and larger ones.
        m_server.Get(R"(/big/\d+\.png)", [this](const httplib::Request &, httplib::Response &res) {
            // Every /big/N.png request counts under the one key "/big", so hits("/big") totals all
            // of them; distinct N give distinct cache entries for the same picture.
            count("/big");
            static const std::string big = pngBytes(4096, 4096, qRgb(100, 100, 100), QImage::Format_Grayscale8).toStdString();
            res.set_content(big, "image/png");
        });
        m_server.Get("/wide.png", [this](const httplib::Request &, httplib::Response &res) {
            count("/wide.png");
            // Mono PNGs stay small on the wire while their dimensions exceed 4096, so only a check
            // on the decoded size can refuse them.
            res.set_content(pngBytes(5600, 5600, 0, QImage::Format_Mono).toStdString(), "image/png");
        });
        m_server.Get("/tall.png", [this](const httplib::Request &, httplib::Response &res) {
            count("/tall.png");
            res.set_content(pngBytes(16, 4097, 0, QImage::Format_Mono).toStdString(), "image/png");
        });
        m_server.Get("/stall.png", [this, png](const httplib::Request &, httplib::Response &res) {
            count("/stall.png");
            std::unique_lock<std::mutex> lock(m_mutex);
            // The handler thread sleeps here until release() sets m_release, so tests control
            // exactly when the answer comes; m_mutex also guards the hit counts.
            m_released.wait(lock, [this] { return m_release; }); // held until released
            res.set_content(png, "image/png");
        });
        // Binding first gives a free port before any request can be built, and listen_after_bind
        // runs the accept loop on the server thread; the wait makes sure it is serving before the
        // fixture uses it.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        waitUntil([this] { return m_server.is_running(); });
    }

    ~LocalImageServer()
    {
        // Stalled handlers must be woken first, otherwise stop() and join() could wait on a
        // handler that is still blocked on the condition variable.
        release();
        m_server.stop();
        m_thread.join();
    }

    // Lets the stalled requests answer.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int hits(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] inserts a zero count for a route never hit, which is why hits() is not const
        // and returns 0 for unseen paths.
        return m_hits[path];
    }
    const QByteArray &png() const { return m_png; }
    bool running() const { return m_port > 0 && m_server.is_running(); }

private:
    void count(const std::string &path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_hits[path];
    }

    // Declared first so the initializer runs before the constructor body reads it.
    QByteArray m_png;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::map<std::string, int> m_hits;
};

// The answers one load's block received.
struct Answers {
    std::vector<QImage> images;
    // The block captures this, so the Answers must outlive every load that can still call it; a
    // second call shows up as a second entry.
    KDURLImageLoader::CompletionBlock block()
    {
        return [this](const QImage &image) { images.push_back(image); };
    }
    bool answered() const { return !images.empty(); }
};

class KDURLImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.running());
        // SetUp only builds the loader after checking the directory and the server; the first test
        // confirms the loader creates this cache subdirectory.
        m_loader = std::make_unique<KDURLImageLoader>(m_dir.filePath("cache/images"));
    }
    // Dropping the loader first ends its downloads and queued hand-overs while the server and
    // temporary directory still exist.
    void TearDown() override { m_loader.reset(); }

    QImage loadAndWait(const QString &url)
    {
        Answers answers;
        m_loader->loadImageWithURLString(url, answers.block());
        EXPECT_TRUE(waitUntil([&] { return answers.answered(); }));
        // Draining after the first answer lets any extra answer arrive, so the size check below
        // catches a block called twice.
        drainMainQueue();
        EXPECT_EQ(answers.images.size(), 1u) << url.toStdString();
        return answers.images.empty() ? QImage() : answers.images.front();
    }
    // Asks the loader itself where the URL would be stored, so the check follows whatever path
    // mapping the loader uses.
    bool cached(const QString &url) { return m_loader->imageStoredInMemoryOrLocallyAtPath(m_loader->imagePathFromURL(QUrl(url))); }

    QTemporaryDir m_dir;
    LocalImageServer m_server;
    std::unique_ptr<KDURLImageLoader> m_loader;
};

} // namespace

TEST_F(KDURLImageLoaderTest, AnImageDownloadsOnceAndIsCachedInMemoryAndOnDisk)
{
    EXPECT_TRUE(QFileInfo(m_dir.filePath("cache/images")).isDir());
    const QString url = m_server.url("/image.png");
    Answers first, second;
    // Two loads of one URL before either finishes: the single hit below shows the second joined
    // the first download.
    EXPECT_NE(m_loader->loadImageWithURLString(url, first.block()), nullptr);
    EXPECT_NE(m_loader->loadImageWithURLString(url, second.block()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return first.answered() && second.answered(); }));
    drainMainQueue();
    ASSERT_EQ(first.images.size(), 1u);
    ASSERT_EQ(second.images.size(), 1u);
    EXPECT_EQ(first.images[0].size(), QSize(4, 3));
    EXPECT_EQ(first.images[0].pixel(0, 0), qRgb(200, 10, 10));
    EXPECT_EQ(second.images[0].size(), QSize(4, 3));
    EXPECT_EQ(m_server.hits("/image.png"), 1);

    // The file holds the downloaded bytes unchanged, under the SHA-1 of the URL.
    const QString path = m_loader->imagePathFromURL(QUrl(url));
    // A SHA-1 digest in hex is 40 characters.
    EXPECT_EQ(QFileInfo(path).fileName().size(), 40);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_server.png());

    // From memory, then from the file alone: no new download.
    EXPECT_EQ(loadAndWait(url).size(), QSize(4, 3));
    // With memory cleared, the next load can only be served from the file, and the unchanged hit
    // count proves no download happened.
    m_loader->clearImageCacheMemory();
    EXPECT_EQ(loadAndWait(url).size(), QSize(4, 3));
    EXPECT_EQ(m_server.hits("/image.png"), 1);

    // Invalidation removes both, and the next load downloads again.
    m_loader->invalidateImageWithURLString(url);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(cached(url));
    EXPECT_EQ(loadAndWait(url).size(), QSize(4, 3));
    EXPECT_EQ(m_server.hits("/image.png"), 2);
}

TEST_F(KDURLImageLoaderTest, FailedLoadsAnswerNoImageAndCacheNothing)
{
    // /nothing-here has no route, so it fails without touching any counter.
    const char *paths[] = {"/missing.png", "/page.html", "/huge-chunked", "/huge-declared", "/nothing-here"};
    for (const char *path : paths) {
        const QString url = m_server.url(path);
        // Each failure still answers exactly once, with a null image, through loadAndWait.
        EXPECT_TRUE(loadAndWait(url).isNull()) << path;
        EXPECT_FALSE(cached(url)) << path;
    }
    EXPECT_EQ(m_server.hits("/missing.png"), 1);
    EXPECT_EQ(m_server.hits("/page.html"), 1);
    // A failure is not remembered: the next load asks the server again.
    EXPECT_TRUE(loadAndWait(m_server.url("/missing.png")).isNull());
    EXPECT_EQ(m_server.hits("/missing.png"), 2);

    // Only http and https are fetched: a file URL of a real image, another scheme or no text fail
    // without an operation, still answering once on the main queue.
    QFile local(m_dir.filePath("local.png"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(m_server.png());
    local.close();
    const QString fileUrl = QUrl::fromLocalFile(local.fileName()).toString();
    for (const QString &url : {fileUrl, QStringLiteral("ftp://127.0.0.1/image.png"), QString()}) {
        Answers answers;
        EXPECT_EQ(m_loader->loadImageWithURLString(url, answers.block()), nullptr);
        // The answer is posted to the main queue rather than called inline, so callers never get
        // their block run before the call returns.
        EXPECT_FALSE(answers.answered()); // never before returning
        ASSERT_TRUE(waitUntil([&] { return answers.answered(); }));
        drainMainQueue();
        ASSERT_EQ(answers.images.size(), 1u);
        EXPECT_TRUE(answers.images[0].isNull());
    }
    EXPECT_FALSE(cached(fileUrl));
    // No file at all is written for any failed load.
    EXPECT_EQ(QDir(m_loader->localImageBasePath()).entryList(QDir::Files), QStringList());
}

TEST_F(KDURLImageLoaderTest, AStalledServerTimesOutAndDoesNotHoldUpLaterLoads)
{
    // The stalled download never answers, so it always meets its idle time-out; the image must
    // never meet either (scaled for slow machines).
    m_loader->setTimeouts(scaledTimeout(1000), scaledTimeout(10000));
    // The two loads start together; the later one finishing shows the stalled download does not
    // block the quick one.
    Answers stalled, later;
    m_loader->loadImageWithURLString(m_server.url("/stall.png"), stalled.block());
    m_loader->loadImageWithURLString(m_server.url("/image.png"), later.block());
    ASSERT_TRUE(waitUntil([&] { return stalled.answered() && later.answered(); }));
    EXPECT_TRUE(stalled.images[0].isNull());
    EXPECT_FALSE(later.images[0].isNull());
    // A timed-out load leaves nothing in the cache.
    EXPECT_FALSE(cached(m_server.url("/stall.png")));
}

TEST_F(KDURLImageLoaderTest, ACancelledLoadNeverAnswersAndAbortsItsDownload)
{
    // Long time-outs: only the cancel can end the stalled downloads in time. They fill every
    // download slot, so the next load waits.
    m_loader->setTimeouts(60000, 60000);
    Answers stalled, waiting, later;
    std::vector<KDURLImageLoaderOperationPtr> stalledOperations;
    for (const char *path : {"/stall.png?1", "/stall.png?2", "/stall.png?3", "/stall.png?4"})
        stalledOperations.push_back(m_loader->loadImageWithURLString(m_server.url(path), stalled.block()));
    // This load waits for a free slot, so cancelling it before it starts must mean the server
    // never sees it.
    auto waitingOperation = m_loader->loadImageWithURLString(m_server.url("/other.png"), waiting.block());
    m_loader->loadImageWithURLString(m_server.url("/image.png"), later.block());
    ASSERT_NE(stalledOperations[0], nullptr);
    EXPECT_EQ(stalledOperations[0]->url(), QUrl(m_server.url("/stall.png?1")));
    // All four stalled URLs count under "/stall.png" because the handler counts by route, not by
    // query.
    ASSERT_TRUE(waitUntil([&] { return m_server.hits("/stall.png") == KDURLImageLoader::kConcurrentDownloads; }));
    waitingOperation->cancel();
    for (const auto &operation : stalledOperations)
        operation->cancel();

    ASSERT_TRUE(waitUntil([&] { return later.answered(); }));
    drainMainQueue();
    EXPECT_FALSE(later.images[0].isNull());
    // Cancelled loads never call their blocks, even once their downloads are aborted.
    EXPECT_FALSE(stalled.answered());
    EXPECT_FALSE(waiting.answered());
    EXPECT_EQ(m_server.hits("/other.png"), 0);

    // A cancel between the download and the hand-over on the main queue also silences the block.
    Answers cached;
    // The cancel this time comes after the download has finished, while the hand-over to the main
    // queue is still pending.
    auto operation = m_loader->loadImageWithURLString(m_server.url("/image.png"), cached.block());
    // Wait without turning the main queue, so the hand-over is still queued.
    QDeadlineTimer deadline(scaledTimeout(5000));
    // Spins without processing events, so the hand-over cannot run until drainMainQueue below.
    while (!operation->isFinished() && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(operation->isFinished());
    operation->cancel();
    drainMainQueue();
    EXPECT_FALSE(cached.answered());
}

TEST_F(KDURLImageLoaderTest, SlowServersDoNotHoldUpOtherPictures)
{
    // Long time-outs: nothing but the server ends the stalled downloads.
    m_loader->setTimeouts(60000, 60000);
    Answers slowA, slowB, slowAAgain, later;
    m_loader->loadImageWithURLString(m_server.url("/stall.png?a"), slowA.block());
    m_loader->loadImageWithURLString(m_server.url("/stall.png?b"), slowB.block());
    // Same URL as slowA while its download is running: it must join that download, so only two
    // stall hits occur in total.
    m_loader->loadImageWithURLString(m_server.url("/stall.png?a"), slowAAgain.block());
    m_loader->loadImageWithURLString(m_server.url("/image.png"), later.block());
    // Both stalled downloads reach the server, whenever the quick one ends.
    ASSERT_TRUE(waitUntil([&] { return later.answered() && m_server.hits("/stall.png") == 2; }));
    EXPECT_FALSE(later.images[0].isNull());
    EXPECT_FALSE(slowA.answered() || slowB.answered() || slowAAgain.answered());

    // Only now do the stalled handlers answer; all three blocks then get the 4 by 3 image.
    m_server.release();
    ASSERT_TRUE(waitUntil([&] { return slowA.answered() && slowB.answered() && slowAAgain.answered(); }));
    // The second load of one URL waited for its download instead of starting another.
    drainMainQueue();
    for (const Answers *answers : {&slowA, &slowB, &slowAAgain}) {
        ASSERT_EQ(answers->images.size(), 1u);
        EXPECT_EQ(answers->images[0].size(), QSize(4, 3));
    }
    EXPECT_EQ(m_server.hits("/stall.png"), 2);
}

TEST_F(KDURLImageLoaderTest, TheMemoryCacheKeepsItsBoundAndOversizedPicturesAreRefused)
{
    const auto big = [this](int i) { return m_server.url(QStringLiteral("/big/%1.png").arg(i).toLatin1().constData()); };
    // Grey 8-bit pixels take one byte each, so one picture costs 4096 * 4096 = 16,777,216 bytes.
    const qint64 onePicture = qint64(4096) * 4096;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loadAndWait(big(i)).size(), QSize(4096, 4096));
        EXPECT_LE(m_loader->memoryCacheBytes(), KDURLImageLoader::kMemoryCacheBytes);
    }
    // After ten loads the test expects exactly four pictures to remain, each new load pushing out
    // older ones.
    EXPECT_EQ(m_loader->memoryCacheBytes(), 4 * onePicture);
    EXPECT_EQ(m_server.hits("/big"), 10);

    // The least recently used goes first; files stay and serve the next loads.
    m_loader->clearImageCacheMemory();
    EXPECT_EQ(m_loader->memoryCacheBytes(), 0);
    // The small image is ARGB32, 4 bytes per pixel, 4 * 3 * 4 = 48 bytes; loaded first it would be
    // the oldest entry.
    EXPECT_EQ(loadAndWait(m_server.url("/image.png")).size(), QSize(4, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loadAndWait(big(i)).size(), QSize(4096, 4096));
    // Big 0, 1 and 2 come from disk, since the hit count stays at 10.
    EXPECT_EQ(m_loader->memoryCacheBytes(), 3 * onePicture + 4 * 3 * 4);
    EXPECT_EQ(loadAndWait(m_server.url("/image.png")).size(), QSize(4, 3)); // now the most recent
    // Four big pictures plus the 48-byte image do not fit, so the oldest entry, big/0, goes and
    // the total is unchanged.
    EXPECT_EQ(loadAndWait(big(3)).size(), QSize(4096, 4096));              // drops big/0, the oldest
    EXPECT_EQ(m_loader->memoryCacheBytes(), 3 * onePicture + 4 * 3 * 4);
    EXPECT_EQ(m_server.hits("/big"), 10);

    // Wider or taller than 4096 pixels: refused, nothing cached.
    for (const char *path : {"/wide.png", "/tall.png"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(loadAndWait(m_server.url(path)).isNull());
        EXPECT_FALSE(cached(m_server.url(path)));
        // Each is downloaded once and then refused at decode time.
        EXPECT_EQ(m_server.hits(path), 1);
    }
    // decodePicture can be called without a loader: 4096 is the largest accepted side, 4097 is
    // refused.
    EXPECT_TRUE(KDURLImageLoader::decodePicture(pngBytes(4097, 1, 0, QImage::Format_Mono)).isNull());
    EXPECT_EQ(KDURLImageLoader::decodePicture(pngBytes(4096, 1, 0, QImage::Format_Mono)).size(), QSize(4096, 1));
}
