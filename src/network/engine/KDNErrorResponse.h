#pragma once
// What an error block receives: the HTTP status (0 when no reply arrived) and, usually, an error.
//
// Errors of HTTP replies have the domain `KDNetworkErrorDomain` and the status as code. When no
// reply arrived the error is the connection failure (domain `KDNetworkConnectionErrorDomain`, code
// = the Qt network error). Replies that arrived but could not be used (unreadable, too large, a
// required member missing) carry the reply's status and a negative code of `KDNetworkErrorDomain`.
// Immutable once made; safe to pass between threads.
#include "network/engine/KDNError.h"

#include <QString>

#include <optional>

extern const QString KDNetworkErrorDomain;            // "com.kordavent.network"
extern const QString KDNetworkConnectionErrorDomain;  // "com.kordavent.network.connection"

// Codes of KDNetworkErrorDomain that are not HTTP statuses.
enum KDNetworkErrorCode : int {
    KDNetworkErrorUnreadableReply = -1, // a 2xx body that is no JSON object, or lacks what the call needs
    KDNetworkErrorReplyTooLarge = -2,   // the reply exceeded the engine's size limit
    KDNetworkErrorNotConfigured = -3,   // no usable base URL, key, version or secret
    KDNetworkErrorAccountChanged = -4,  // the user became another account while the request ran
    KDNetworkErrorOutcomeUnknown = -5,  // the request may have reached the server, but its reply
                                        // was lost; it was not sent again
    // Heart-rate synchronisation (KDNetworkEngineHeartRateSync):
    KDNetworkErrorUploadMadeNoProgress = -10, // an upload pass whose reply gave none of its measurements an id
    KDNetworkErrorOtherAccount = -11,         // the stored user is not (or no longer) the engine's account
    KDNetworkErrorStoreNotWritten = -12,      // what the server sent could not be saved in the store
};

class KDNErrorResponse {
public:
    KDNErrorResponse(int httpStatusCode, std::optional<KDNError> error);
    virtual ~KDNErrorResponse() = default;

    int httpStatusCode() const { return m_httpStatusCode; }
    const std::optional<KDNError> &error() const { return m_error; }

    // "http status code { %d } | error { %@ }".
    QString description() const;

private:
    int m_httpStatusCode;
    std::optional<KDNError> m_error;
};
