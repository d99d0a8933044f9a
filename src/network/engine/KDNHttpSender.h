#pragma once
// Sends one request and waits for its reply on the calling thread, with its own network manager
// and a local event loop, so the caller observes a synchronous send.
//
// Every send has a time-out (the request's, for the whole exchange) and a size limit on the reply
// body; replies are asked for without content encoding, so the limit counts real bytes. Only http and https URLs are fetched. A redirect is followed only to the same scheme, host
// and port, so the authentication headers and cookies never travel to another host; a redirect
// elsewhere ends the send as a reply with the redirect's status. `abort` may be called from any
// thread and ends a send under way (or the next one) at once.
//
// Made, used and destroyed on one thread (an operation's worker); only `abort` crosses threads.
#include "network/engine/KDNError.h"
#include "network/engine/KDNURLRequest.h"

#include <QByteArray>
#include <QPointer>

#include <memory>
#include <mutex>

class KDNCookieStore;
class QNetworkAccessManager;
class QNetworkReply;

struct KDNHttpResult {
    enum class Kind {
        Reply,       // a complete HTTP reply: status and body
        NoReply,     // the send failed: connection error or time-out (see error)
        Unusable,    // a reply arrived but is unusable: over the size limit, broken off or
                     // undecodable (status and error set)
        Aborted,     // ended by abort()
    };
    Kind kind = Kind::NoReply;
    int httpStatusCode = 0;
    QByteArray body;
    KDNError error;
};

class KDNHttpSender {
public:
    explicit KDNHttpSender(std::shared_ptr<KDNCookieStore> cookies);
    ~KDNHttpSender();
    KDNHttpSender(const KDNHttpSender &) = delete;
    KDNHttpSender &operator=(const KDNHttpSender &) = delete;

    KDNHttpResult send(const KDNURLRequest &request, qint64 maximumReplyBytes);
    // Ends the send under way; any thread. A sender once aborted answers every later send at once.
    void abort();

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::mutex m_mutex;
    QPointer<QNetworkReply> m_activeReply;
    bool m_aborted = false;
};
