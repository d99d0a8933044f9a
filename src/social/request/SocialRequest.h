#pragma once
// A request to one of the two networks, signed with an account of the store (in place of a phone's
// signed social request).
//
// Facebook: the account's access token travels as the parameter "access_token". Twitter: the
// request carries an OAuth 1.0a "Authorization" header made from the consumer key and secret kept
// with the account (else the application's, from the settings) and the account's token and token
// secret. A token or OAuth header goes only to the
// network's configured host (scheme, host and port of its base URL): a request for another origin
// that would carry one fails without being sent, as does any URL that is not https (or http when
// the settings allow it).
//
// Parameters travel in the query for GET and DELETE, as a form body for POST, or, when multipart
// data was added, as the text fields of a multipart/form-data body before the data parts.
// `performRequestWithHandler` sends a copy on a worker thread (with a time-out and a reply size
// limit) and calls the handler there, as the phone does; the one console line per request shows
// the URL with its token blanked out, and a reply only by status and size.
// Build on any thread; the object is a plain value.
#include "network/engine/KDNError.h"
#include "network/engine/KDNURLRequest.h"
#include "social/accounts/SocialAccount.h"
#include "social/request/OAuth1Signer.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class SocialAccountStore;

class SocialRequest {
public:
    enum class Method { GET, POST, DELETE };
    using Parameters = OAuth1Signer::Parameters;

    static const QString ErrorDomain; // "com.kordavent.social.request"
    enum ErrorCode {
        ErrorUntrustedHost = 1,      // a token or OAuth header would leave the network's host
        ErrorInsecureScheme = 2,     // not https (nor allowed http)
        ErrorMissingCredential = 3,  // the account (or the application's consumer) has no credential
        ErrorNoReply = 4,            // the send failed: no usable reply
    };
    static constexpr qint64 kMaximumReplyBytes = 4 * 1024 * 1024;
    static constexpr int kTimeoutMilliseconds = 30000;

    struct Response {
        QByteArray data;
        int statusCode = 0;
        std::optional<KDNError> error; // set when no reply arrived or the request was refused
    };
    using Handler = std::function<void(const Response &response)>;

    struct MultipartData {
        QByteArray data;
        QString name;
        QString type;
        QString fileName;
    };

    SocialRequest(SocialAccountType service, Method method, QUrl url, Parameters parameters = {});

    SocialAccountType service() const { return m_service; }
    Method method() const { return m_method; }
    QUrl url() const { return m_url; }
    Parameters parameters() const { return m_parameters; }

    // The account whose credential signs the request, and the store that holds it.
    void setAccount(const SocialAccount &account, std::shared_ptr<SocialAccountStore> store);
    SocialAccount account() const { return m_account; }
    void addMultipartData(const QByteArray &data, const QString &name, const QString &type, const QString &fileName);
    QList<MultipartData> multipartData() const { return m_parts; }

    // The HTTP request as it goes out, signed; or the error that keeps it from going out.
    struct Prepared {
        std::optional<KDNURLRequest> request;
        std::optional<KDNError> error;
    };
    Prepared preparedURLRequest() const;

    void performRequestWithHandler(Handler handler) const;

    // The URL as the console may show it: the value of "access_token" replaced by "<redacted>".
    static QString redactedURL(const QUrl &url);

private:
    QUrl configuredBase() const;
    QByteArray multipartBody(const Parameters &fields, const QByteArray &boundary) const;

    SocialAccountType m_service;
    Method m_method;
    QUrl m_url;
    Parameters m_parameters;
    SocialAccount m_account;
    std::shared_ptr<SocialAccountStore> m_store;
    QList<MultipartData> m_parts;
};
