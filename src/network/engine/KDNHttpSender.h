#pragma once
// Sends one request and waits for its reply on the calling thread, with its own network manager
// and a local event loop, so the caller observes a synchronous send.
//
// Every send has two time-outs: an idle one (the request's `timeoutMilliseconds` without a byte
// moving in either direction) and a deadline that grows only with the bytes that really move: the
// same time again, plus the request body and the reply bytes received so far at a floor rate. A
// length the server announces never extends it, so a reply that announces much and drips a byte now
// and then ends within about twice the idle time. A reply that has begun (status and headers came)
// and then stalls past either time-out is unusable, not a failed connection: sending the request
// again would only meet the same slow server. The reply body has a size limit; replies are asked
// for without content encoding, so the limit counts real bytes. Only http and https URLs are
// fetched. A redirect is followed only to the same scheme, host and port, so the authentication
// headers and cookies never travel to another host; a redirect elsewhere ends the send as a reply
// with the redirect's status. `abort` may be called from any thread and ends a send under way (or
// the next one) at once.
//
// A request that may not be sent twice (anything but GET and HEAD) is handed to the network layer
// so that it cannot resend it by itself; the result tells whether the request may have reached the
// server, so the caller can decide whether another try is safe.
//
// Made, used and destroyed on one thread (an operation's worker); only `abort` crosses threads.
#include "network/engine/KDNError.h"
#include "network/engine/KDNURLRequest.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <mutex>

class KDNCookieJar;
class KDNCookieStore;
class QNetworkAccessManager;
class QNetworkReply;

struct KDNHttpResult {
    enum class Kind {
        Reply,       // a complete HTTP reply: status and body
        NoReply,     // the send failed: connection error or time-out (see error)
        Unusable,    // a reply arrived but is unusable: over the size limit, broken off, stalled
                     // or undecodable (status and error set)
        Aborted,     // ended by abort()
    };
    Kind kind = Kind::NoReply;
    int httpStatusCode = 0;
    QByteArray body;
    KDNError error;
    // False only when nothing of the request can have reached the server (no connection, or it
    // broke before the request was written).
    bool requestMayHaveArrived = false;
};

class KDNHttpSender {
public:
    struct Options {
        qint64 maximumReplyBytes = 1024 * 1024;
        // The bytes that move earn this much more time.
        qint64 floorBytesPerSecond = 16 * 1024;
        // The cookies of this account generation go out, and only while the store is at it do the
        // received ones stay.
        quint64 cookieGeneration = 0;
    };

    explicit KDNHttpSender(std::shared_ptr<KDNCookieStore> cookies);
    ~KDNHttpSender();
    KDNHttpSender(const KDNHttpSender &) = delete;
    KDNHttpSender &operator=(const KDNHttpSender &) = delete;

    // True for the methods that may be sent again after they reached the server (GET, HEAD).
    static bool isIdempotent(const QByteArray &method);

    KDNHttpResult send(const KDNURLRequest &request, const Options &options);
    // Ends the send under way; any thread. A sender once aborted answers every later send at once.
    void abort();

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    KDNCookieJar *m_jar = nullptr; // owned by the manager
    std::mutex m_mutex;
    QPointer<QNetworkReply> m_activeReply; // guarded by m_mutex
    bool m_aborted = false;                // guarded by m_mutex
};
