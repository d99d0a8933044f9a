/*
 * Holds the invite dialog's parameter keys and paths, and builds the dialog's query URL from the
 * picker's parameters. It also reads what an "fbconnect" redirect means and decides whether a
 * dialog address may be opened. Every function works only on its arguments and the settings it
 * reads.
 */
#include "social/invite/KDSInviteUtility.h"

#include "social/request/SocialNetworkSettings.h"

#include <QHostAddress>
#include <QUrlQuery>

const QString KDSFacebookAppIdKey = QStringLiteral("app_id");
const QString KDSFacebookMessageKey = QStringLiteral("message");
const QString KDSFacebookTitleKey = QStringLiteral("title");
const QString KDSFacebookAccessTokenKey = QStringLiteral("access_token");
const QString KDSFacebookRecipientsKey = QStringLiteral("to");
const QString KDSFacebookRedirectURLKey = QStringLiteral("redirect_uri");
const QString KDSFacebookFieldsKey = QStringLiteral("fields");
const QString KDSFacebookGraphFriendsUrl = QStringLiteral("/me/friends");
const QString KDSFacebookDialogInviteUrl = QStringLiteral("/dialog/apprequests");
const QString KDSFacebookDefaultRedirectUrl = QStringLiteral("fbconnect://success");

QString KDSInviteUtility::stringByURLEncodingString(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrl KDSInviteUtility::inviteUrlWithParams(const QVariantMap &parameters)
{
    QVariantMap all = parameters;
    // `insert` replaces any value the caller gave under these keys, so the redirect, display and
    // frictionless flags are always the fixed ones.
    all.insert(KDSFacebookRedirectURLKey, KDSFacebookDefaultRedirectUrl);
    all.insert(QStringLiteral("display"), QStringLiteral("touch"));
    all.insert(QStringLiteral("frictionless"), QStringLiteral("0"));
    all.insert(QStringLiteral("get_frictionless_recipients"), QStringLiteral("0"));
    if (all.contains(KDSFacebookRecipientsKey))
        all.insert(KDSFacebookRecipientsKey, all.value(KDSFacebookRecipientsKey).toStringList().join(QLatin1Char(',')));
    QStringList entries;
    // `QVariantMap` iterates in key order. For {app_id: "a", to: ["1","2"]} the query is
    // app_id=a&display=touch&frictionless=0&get_frictionless_recipients=0&redirect_uri=fbconnect%3A%2F%2Fsuccess&to=1%2C2.
    for (auto it = all.begin(); it != all.end(); ++it)
        entries << it.key() + QLatin1Char('=') + stringByURLEncodingString(it.value().toString());
    QUrl url = SocialNetworkSettings::urlByAppendingPath(SocialNetworkSettings::dialogBaseURL(), KDSFacebookDialogInviteUrl);
    // The values are already escaped, so strict mode takes the query as given.
    url.setQuery(entries.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

KDSInviteUtility::Redirect KDSInviteUtility::classifyRedirect(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("fbconnect"), Qt::CaseInsensitive) != 0)
        return Redirect::NotARedirect;
    if (!url.hasQuery() || url.query().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("error_code")))
        return Redirect::Cancelled;
    return Redirect::Finished;
}

bool KDSInviteUtility::isSecureDialogURL(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    const QHostAddress host(url.host());
    const bool loopback = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || (!host.isNull() && host.isLoopback());
    return scheme == QLatin1String("http") && loopback && SocialNetworkSettings::allowsPlainHttp();
}
