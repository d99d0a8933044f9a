/*
 * Turns a request's method, URL, parameters, account and multipart parts into one outgoing HTTP
 * request. It checks the scheme first, then that any token stays on the network's configured
 * origin, then fetches the account's credential. It places the parameters in the query, a form
 * body or a multipart body. For Twitter it signs the result with an OAuth header.
 * `performRequestWithHandler` runs that preparation and the send on a process-wide operation queue
 * and passes a Response to the handler.
 */
#include "social/request/SocialRequest.h"

#include "network/engine/KDNCookieStore.h"
#include "network/engine/KDNHttpSender.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/OperationQueue.h"
#include "social/accounts/SocialAccountStore.h"
#include "social/request/SocialNetworkSettings.h"

#include <QUrlQuery>
#include <QUuid>

const QString SocialRequest::ErrorDomain = QStringLiteral("com.kordavent.social.request");

namespace {
const QString kAccessTokenParameter = QStringLiteral("access_token");

QByteArray methodName(SocialRequest::Method method)
{
    // DELETE breaks out to the return after the switch, so that return also covers any value the
    // cases do not name.
    switch (method) {
    case SocialRequest::Method::GET:
        return "GET";
    case SocialRequest::Method::POST:
        return "POST";
    case SocialRequest::Method::DELETE:
        break;
    }
    return "DELETE";
}

// Names and values are encoded with the signer's own encoding, so the body holds the same bytes
// the signature covers: {("q", "a b")} gives "q=a%20b", and an empty list gives an empty array.
QByteArray formEncoded(const SocialRequest::Parameters &parameters)
{
    QByteArrayList pairs;
    for (const auto &parameter : parameters)
        pairs.append(OAuth1Signer::percentEncode(parameter.first) + '=' + OAuth1Signer::percentEncode(parameter.second));
    return pairs.join('&');
}

// A header-safe quoted value for a multipart field: no quotes, CR or LF.
QByteArray quotedFieldValue(const QString &text)
{
    // A CR or LF would end the header line early, and a quote would end the value: `a"b` followed
    // by CR LF becomes "a'b" in quotes.
    QString safe = text;
    safe.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).replace(QLatin1Char('"'), QLatin1Char('\''));
    return '"' + safe.toUtf8() + '"';
}

OperationQueue &requestQueue()
{
    // Shared by every request of the process and kept for its whole life.
    static OperationQueue *queue = new OperationQueue(4, QStringLiteral("social requests"));
    return *queue;
}
}

SocialRequest::SocialRequest(SocialAccountType service, Method method, QUrl url, Parameters parameters)
    : m_service(service)
    , m_method(method)
    , m_url(std::move(url))
    , m_parameters(std::move(parameters))
{
}

void SocialRequest::setAccount(const SocialAccount &account, std::shared_ptr<SocialAccountStore> store)
{
    m_account = account;
    m_store = std::move(store);
}

void SocialRequest::addMultipartData(const QByteArray &data, const QString &name, const QString &type, const QString &fileName)
{
    m_parts.append({data, name, type, fileName});
}

QUrl SocialRequest::configuredBase() const
{
    // Every service other than Facebook uses the Twitter base.
    return m_service == SocialAccountType::Facebook ? SocialNetworkSettings::graphBaseURL() : SocialNetworkSettings::twitterBaseURL();
}

QByteArray SocialRequest::multipartBody(const Parameters &fields, const QByteArray &boundary) const
{
    // Text fields come first, then the added data parts, each after its own boundary line. The
    // body ends with the closing "--boundary--" line.
    QByteArray body;
    for (const auto &field : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedFieldValue(field.first) + "\r\n\r\n";
        body += field.second.toUtf8() + "\r\n";
    }
    for (const MultipartData &part : m_parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedFieldValue(part.name);
        if (!part.fileName.isEmpty())
            body += "; filename=" + quotedFieldValue(part.fileName);
        body += "\r\n";
        QString type = part.type;
        // CR and LF are removed from the type, so it stays one header line; an empty type is sent
        // as application/octet-stream.
        type.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        body += "Content-Type: " + (type.isEmpty() ? QByteArray("application/octet-stream") : type.toUtf8()) + "\r\n\r\n";
        body += part.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

SocialRequest::Prepared SocialRequest::preparedURLRequest() const
{
    Prepared prepared;
    // The scheme is checked before anything else, so a refused URL never reaches the credential
    // lookup; isAllowedScheme has already written the console line.
    if (!m_url.isValid() || !SocialNetworkSettings::isAllowedScheme(m_url)) {
        prepared.error = KDNError(ErrorDomain, ErrorInsecureScheme, QStringLiteral("Only https addresses of the network are used."));
        return prepared;
    }

    Parameters parameters = m_parameters;
    // A token travels when the caller put "access_token" among the parameters or when an account
    // is set, for either network.
    const bool carriesToken = std::any_of(parameters.begin(), parameters.end(),
                                          [](const auto &p) { return p.first == kAccessTokenParameter; })
                           || m_account.isValid();
    if (carriesToken && !SocialNetworkSettings::sameOrigin(m_url, configuredBase())) {
        prepared.error = KDNError(ErrorDomain, ErrorUntrustedHost,
                                  QStringLiteral("The request's host is not the network's configured host; nothing was sent."));
        return prepared;
    }

    std::optional<SocialCredential> credential;
    if (m_account.isValid()) {
        // A valid account without a store counts as an account without a credential.
        credential = m_store ? m_store->credentialForAccount(m_account) : std::nullopt;
        if (!credential) {
            prepared.error = KDNError(ErrorDomain, ErrorMissingCredential, QStringLiteral("The account holds no credential."));
            return prepared;
        }
        // The token joins the other parameters, so it ends up in the query for GET and DELETE and
        // in the body for POST.
        if (m_service == SocialAccountType::Facebook)
            parameters.append({kAccessTokenParameter, credential->oauthToken});
    }

    KDNURLRequest request;
    request.httpMethod = methodName(m_method);
    request.timeoutMilliseconds = kTimeoutMilliseconds;
    request.url = m_url;
    Parameters signedParameters; // the body's form parameters, which OAuth signs
    // For GET and DELETE the URL's encoded query is kept, and the encoded parameters follow it
    // after "&": "?a=1" plus {("b", "c d")} gives "?a=1&b=c%20d". signedParameters stays empty
    // because the signer takes the query from the URL.
    if (m_method != Method::POST) {
        QByteArray query = m_url.query(QUrl::FullyEncoded).toLatin1();
        const QByteArray added = formEncoded(parameters);
        if (!query.isEmpty() && !added.isEmpty())
            query += '&';
        if (!query.isEmpty() || !added.isEmpty())
            request.url.setQuery(QString::fromLatin1(query + added), QUrl::StrictMode);
    } else if (m_parts.isEmpty()) {
        request.httpBody = formEncoded(parameters);
        request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        // Only a form body is signed; a multipart body leaves signedParameters empty.
        signedParameters = parameters;
    } else {
        // A new UUID makes each preparation's boundary different.
        const QByteArray boundary = "kd-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        request.httpBody = multipartBody(parameters, boundary);
        request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
    }

    // Only a Twitter request with a credential gets the header; one without an account goes out
    // unsigned.
    if (m_service == SocialAccountType::Twitter && credential) {
        // The consumer kept with the account signs; the application's own settings stand in for an
        // account added without one.
        const std::optional<OAuthConsumer> consumer = !credential->consumerKey.isEmpty() && !credential->consumerSecret.isEmpty()
            ? std::optional<OAuthConsumer>(OAuthConsumer{credential->consumerKey, credential->consumerSecret})
            : SocialNetworkSettings::twitterConsumer();
        if (!consumer) {
            prepared.error = KDNError(ErrorDomain, ErrorMissingCredential, QStringLiteral("The application's consumer key is not set."));
            return prepared;
        }
        const OAuth1Signer::Credentials credentials{consumer->key, consumer->secret, credential->oauthToken, credential->oauthTokenSecret};
        // The signature covers request.url after the query was added to it. The nonce is a fresh
        // UUID and the timestamp is the Clock's time in seconds.
        request.setValueForHTTPHeaderField(
            OAuth1Signer::authorizationHeader(request.httpMethod, request.url, signedParameters, credentials,
                                              QUuid::createUuid().toString(QUuid::Id128),
                                              Clock::shared().now().toSecsSinceEpoch()),
            "Authorization");
    }
    prepared.request = request;
    return prepared;
}

QString SocialRequest::redactedURL(const QUrl &url)
{
    QUrl shown = url;
    // Every "access_token" value is replaced and the count of values is kept. The redacted items
    // are added back at the end: "?access_token=x&a=1" shows as "?a=1&access_token=<redacted>".
    QUrlQuery query(url);
    if (query.hasQueryItem(kAccessTokenParameter)) {
        const int count = query.allQueryItemValues(kAccessTokenParameter).size();
        query.removeAllQueryItems(kAccessTokenParameter);
        for (int i = 0; i < count; ++i)
            query.addQueryItem(kAccessTokenParameter, QStringLiteral("<redacted>"));
        shown.setQuery(query);
    }
    // User info is dropped in every case, even when the query is left untouched.
    shown.setUserInfo(QString());
    return shown.toString();
}

void SocialRequest::performRequestWithHandler(Handler handler) const
{
    // The copy is what the worker uses, so the caller may change or drop this object at once;
    // preparation, with its credential lookup and clock reading, also runs on the worker.
    const SocialRequest copy = *this;
    requestQueue().addOperationWithBlock([copy, handler = std::move(handler)] {
        Response response;
        const Prepared prepared = copy.preparedURLRequest();
        // The prepared URL is shown when there is one, since it holds the added query; otherwise
        // the URL as given is shown.
        ConsoleLog::log(QStringLiteral("Social request: %1 %2").arg(QString::fromLatin1(methodName(copy.m_method)), redactedURL(prepared.request ? prepared.request->url : copy.m_url)));
        if (!prepared.request) {
            response.error = prepared.error;
            ConsoleLog::log(QStringLiteral("Social request not sent: %1").arg(prepared.error->localizedDescription()));
            handler(response);
            return;
        }
        // Each send gets a new, empty cookie store, so no cookies pass from one request to the
        // next.
        KDNHttpSender sender(std::make_shared<KDNCookieStore>());
        KDNHttpSender::Options options;
        options.maximumReplyBytes = kMaximumReplyBytes;
        const KDNHttpResult result = sender.send(*prepared.request, options);
        // Any reply, whatever its status, gives data and status without an error; the handler
        // judges the status.
        if (result.kind == KDNHttpResult::Kind::Reply) {
            response.data = result.body;
            response.statusCode = result.httpStatusCode;
            ConsoleLog::log(QStringLiteral("Social reply: status %1, %2 bytes").arg(result.httpStatusCode).arg(result.body.size()));
        } else {
            // On failure the status is still copied, and a fixed message stands in when the
            // sender's error has no text.
            response.statusCode = result.httpStatusCode;
            response.error = KDNError(ErrorDomain, ErrorNoReply,
                                      result.error.localizedDescription().isEmpty() ? QStringLiteral("No usable reply.")
                                                                                    : result.error.localizedDescription());
            ConsoleLog::log(QStringLiteral("Social reply: none (%1)").arg(response.error->localizedDescription()));
        }
        // The handler runs on the worker thread, not on the thread that called.
        handler(response);
    });
}
