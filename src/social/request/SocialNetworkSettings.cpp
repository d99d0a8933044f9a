/*
 * Reads the social networks' addresses, the Facebook app id and the Twitter consumer from the
 * settings on every call. It also checks URLs before a request uses them. `urlByAppendingPath`
 * builds addresses below a base. `sameOrigin` and `isAllowedScheme` are the checks a request runs
 * before sending a token. `twitterConsumer` looks up the key and secret in the keychain under
 * names the settings give.
 */
#include "social/request/SocialNetworkSettings.h"

#include "platform/ConsoleLog.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"

const QString SocialNetworkSettings::kFacebookAppIdSetting = QStringLiteral("social.facebook.appId");

QString SocialNetworkSettings::facebookAppId()
{
    return Settings::shared().string(kFacebookAppIdSetting);
}

void SocialNetworkSettings::logMissingFacebookAppId()
{
    ConsoleLog::log(QStringLiteral("Social: no Facebook app id: the setting \"%1\" is empty or missing; Facebook login and sharing fail")
                        .arg(kFacebookAppIdSetting));
}

QUrl SocialNetworkSettings::graphBaseURL()
{
    return QUrl(Settings::shared().string(QStringLiteral("social.facebook.graphBaseURL"), QStringLiteral("https://graph.facebook.com")));
}

QUrl SocialNetworkSettings::dialogBaseURL()
{
    return QUrl(Settings::shared().string(QStringLiteral("social.facebook.dialogBaseURL"), QStringLiteral("https://m.facebook.com")));
}

QUrl SocialNetworkSettings::twitterBaseURL()
{
    return QUrl(Settings::shared().string(QStringLiteral("social.twitter.apiBaseURL"), QStringLiteral("https://api.twitter.com")));
}

bool SocialNetworkSettings::allowsPlainHttp()
{
    return Settings::shared().boolean(QStringLiteral("social.allowPlainHttp"), false);
}

QUrl SocialNetworkSettings::urlByAppendingPath(const QUrl &base, const QString &path)
{
    // Only the path of the copy is replaced, so the base's scheme, host, port, query and fragment
    // stay as they are.
    QUrl url = base;
    QString basePath = base.path();
    // All trailing slashes are chopped and exactly one joins the two parts: base path "/v1//" with
    // "me/feed" gives "/v1/me/feed", and with "/me" gives "/v1/me".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    return url;
}

bool SocialNetworkSettings::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; };
    // A URL with no host never matches, not even another URL with no host.
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty()
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool SocialNetworkSettings::isAllowedScheme(const QUrl &url)
{
    // Lower-cased so that "HTTPS" is accepted like "https".
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || (scheme == QLatin1String("http") && allowsPlainHttp()))
        return true;
    // Without its query and user part: those may carry a token.
    ConsoleLog::log(QStringLiteral("Social networks: the address \"%1\" is refused: only https is used%2")
                        .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment),
                             scheme == QLatin1String("http") ? QStringLiteral(" (social.allowPlainHttp is not true)") : QString()));
    return false;
}

std::optional<OAuthConsumer> SocialNetworkSettings::twitterConsumer()
{
    const Settings &settings = Settings::shared();
    const QString service = settings.string(QStringLiteral("social.twitter.consumerKeychainService"));
    // Without a service name the keychain is not asked at all.
    if (service.isEmpty())
        return std::nullopt;
    const std::optional<QString> key = Keychain::shared().secret(service, settings.string(QStringLiteral("social.twitter.consumerKeyAccount")));
    const std::optional<QString> secret = Keychain::shared().secret(service, settings.string(QStringLiteral("social.twitter.consumerSecretAccount")));
    // An empty key or secret counts as missing, as does one the keychain does not return.
    if (!key || !secret || key->isEmpty() || secret->isEmpty())
        return std::nullopt;
    return OAuthConsumer{*key, *secret};
}
