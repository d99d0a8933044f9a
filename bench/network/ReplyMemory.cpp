// reply-memory [MB]: the peak memory of the server client given a reply of MB megabytes (30 by
// default) of small JSON objects, such as a synchronisation of many measurements brings.
//
// A local HTTP server on 127.0.0.1 streams the reply, generated piece by piece (it holds none of
// it); the engine fetches it with its default 32 MB limit and parses it into the response tree. The
// tool prints the resident-set peak above the baseline while the engine did that, then, in the same
// run, the peak of parsing the same bytes the usual Qt way (QJsonDocument, then a QVariantMap), which
// holds the body, the document and the tree at once. Linux only (reads /proc/self/status).
#include "network/engine/KDNetworkEngine.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

// The body: {"measurements":[OBJECT,OBJECT,...]} with objects of one length, made on demand.
class GeneratedReply {
public:
    explicit GeneratedReply(qint64 bytes)
    {
        const qint64 objectBytes = qint64(object(0).size()) + 1;
        m_count = std::max<qint64>(1, (bytes - qint64(kPrefix.size() + kSuffix.size())) / objectBytes);
        m_length = qint64(kPrefix.size() + kSuffix.size()) + m_count * objectBytes - 1;
    }
    qint64 length() const { return m_length; }
    qint64 count() const { return m_count; }

    // Bytes from `offset`, about 64 KB.
    std::string piece(qint64 offset) const
    {
        std::string text;
        const qint64 objectBytes = qint64(object(0).size()) + 1;
        qint64 position = offset;
        while (qint64(text.size()) < 64 * 1024 && position < m_length) {
            if (position < qint64(kPrefix.size())) {
                text += kPrefix.substr(size_t(position));
                position = qint64(kPrefix.size());
                continue;
            }
            const qint64 suffixStart = m_length - qint64(kSuffix.size());
            if (position >= suffixStart) {
                text += kSuffix.substr(size_t(position - suffixStart));
                position = m_length;
                continue;
            }
            const qint64 index = (position - qint64(kPrefix.size())) / objectBytes;
            const qint64 within = (position - qint64(kPrefix.size())) % objectBytes;
            std::string item = object(index) + (index + 1 < m_count ? "," : "");
            text += item.substr(size_t(within));
            position += qint64(item.size()) - within;
        }
        return text;
    }

    // The whole body at once (for the comparison).
    QByteArray all() const
    {
        QByteArray bytes;
        bytes.reserve(m_length);
        for (qint64 offset = 0; offset < m_length;) {
            const std::string text = piece(offset);
            bytes.append(text.data(), qsizetype(text.size()));
            offset += qint64(text.size());
        }
        return bytes;
    }

private:
    static std::string object(qint64 index)
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      R"({"id":"%012lld","value":%3lld,"type":%lld,"date":"%013lld","updatedAt":"%013lld","deleted":false})",
                      static_cast<long long>(index), static_cast<long long>(50 + index % 100),
                      static_cast<long long>(1 + index % 5), 1700000000000LL + static_cast<long long>(index) * 60000,
                      1700000000000LL + static_cast<long long>(index) * 60000);
        return text;
    }

    inline static const std::string kPrefix = R"({"measurements":[)";
    inline static const std::string kSuffix = "]}";
    qint64 m_count = 0;
    qint64 m_length = 0;
};

qint64 peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a new peak at the current resident size, after giving freed memory back.
qint64 resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return peakResidentKilobytes();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1LL, QByteArray(argv[1]).toLongLong()) : 30;
    const GeneratedReply generated(megabytes * 1024 * 1024);

    httplib::Server server;
    server.Get(".*", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(size_t(generated.length()), "application/json",
                                      [&](size_t offset, size_t length, httplib::DataSink &sink) {
                                          const std::string text = generated.piece(qint64(offset));
                                          return sink.write(text.data(), std::min(text.size(), length));
                                      });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    std::shared_ptr<KDNetworkEngine> engine = KDNetworkEngine::create();
    engine->setServerDomain(QStringLiteral("http://127.0.0.1:%1/webapps/services").arg(port));
    engine->setAllowsPlainHttp(true);
    engine->setAppKey(QStringLiteral("reply-memory"));
    engine->setAppSecret(QStringLiteral("reply-memory-secret"));
    engine->setAppVersion(QStringLiteral("1"));

    const qint64 baseline = resetPeak();
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    qint64 objects = -1;
    QString failure;
    auto operation = std::make_shared<KDServerOperation>(QStringLiteral("/measurements"), QStringLiteral("GET"), std::nullopt);
    operation->setSuccessBlock([&](const std::shared_ptr<KDNSuccessResponse> &response) {
        objects = response->dictionary().value(QStringLiteral("measurements")).toList().size();
        loop.quit();
    });
    operation->setErrorBlock([&](const std::shared_ptr<KDNErrorResponse> &response) {
        failure = response->description();
        loop.quit();
    });
    engine->addOperation(operation);
    loop.exec();
    const qint64 enginePeak = peakResidentKilobytes();
    const qint64 engineMs = timer.elapsed();
    operation.reset();

    // The same bytes the usual Qt way, for comparison.
    const qint64 qtBaseline = resetPeak();
    qint64 qtObjects = -1;
    {
        QByteArray body = generated.all();
        const QVariantMap tree = QJsonDocument::fromJson(body).object().toVariantMap();
        qtObjects = tree.value(QStringLiteral("measurements")).toList().size();
    }
    const qint64 qtPeak = peakResidentKilobytes();

    server.stop();
    serverThread.join();
    engine->cancelAllRequests();

    if (!failure.isEmpty()) {
        std::printf("the engine's request failed: %s\n", qPrintable(failure));
        return 1;
    }
    const double replyMb = double(generated.length()) / (1024.0 * 1024.0);
    std::printf("reply: %.1f MB, %lld objects of %lld bytes\n", replyMb, static_cast<long long>(objects),
                static_cast<long long>((generated.length() - 19) / std::max<qint64>(1, objects)));
    std::printf("engine (fetch and parse): peak %.0f MB above a baseline of %.0f MB (%.1f x the reply), %lld ms\n",
                double(enginePeak - baseline) / 1024.0, double(baseline) / 1024.0,
                double(enginePeak - baseline) / 1024.0 / replyMb, static_cast<long long>(engineMs));
    std::printf("QJsonDocument + toVariantMap of the same bytes: peak %.0f MB above %.0f MB (%.1f x the reply), %lld objects\n",
                double(qtPeak - qtBaseline) / 1024.0, double(qtBaseline) / 1024.0,
                double(qtPeak - qtBaseline) / 1024.0 / replyMb, static_cast<long long>(qtObjects));
    return objects == generated.count() ? 0 : 1;
}
