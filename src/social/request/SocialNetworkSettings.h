#pragma once
// Where the two networks are reached and with which application identity, from the application's
// settings ("social.*" in Settings.json, overridable in the data folder):
//   social.allowPlainHttp            false: only https base URLs are used (tests on 127.0.0.1 allow http)
//   social.facebook.appId            the application's Facebook id
//   social.facebook.graphBaseURL     the Graph interface (https://graph.facebook.com)
//   social.facebook.dialogBaseURL    the mobile web dialogs (https://m.facebook.com)
//   social.twitter.apiBaseURL        the REST interface (https://api.twitter.com)
//   social.twitter.consumerKeychainService, .consumerKeyAccount, .consumerSecretAccount
//                                    where the keychain layer holds the application's consumer key
//                                    and secret (never in a file or in the code)
// Values are read on every call, so a test that installs other settings is seen at once. Any thread.
#include <QString>
#include <QUrl>

#include <optional>

struct OAuthConsumer {
    QString key;
    QString secret;
};

class SocialNetworkSettings {
public:
    static const QString kFacebookAppIdSetting; // "social.facebook.appId"
    static QString facebookAppId();
    // The console line for a Facebook login or post without an app id, naming the setting.
    static void logMissingFacebookAppId();
    static QUrl graphBaseURL();
    static QUrl dialogBaseURL();
    static QUrl twitterBaseURL();
    static bool allowsPlainHttp();

    // A URL below a base URL: the base's path followed by `path` ("/me/feed").
    static QUrl urlByAppendingPath(const QUrl &base, const QString &path);
    // Whether two URLs share scheme, host and port.
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // Whether the URL's scheme may be used (https, or http when the settings allow it); a refused
    // address is said on the console.
    static bool isAllowedScheme(const QUrl &url);

    // The application's consumer key and secret from the keychain layer; none when either is missing.
    static std::optional<OAuthConsumer> twitterConsumer();
};
