#pragma once
// The invitation dialog's constants and its address: parameter keys, the Graph friends path, the
// app-requests dialog path, the "fbconnect" redirect, the percent escaping of values, the dialog's
// request and what a redirect means. Pure; any thread.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

extern const QString KDSFacebookAppIdKey;        // "app_id"
extern const QString KDSFacebookMessageKey;      // "message"
extern const QString KDSFacebookTitleKey;        // "title"
extern const QString KDSFacebookAccessTokenKey;  // "access_token"
extern const QString KDSFacebookRecipientsKey;   // "to"
extern const QString KDSFacebookRedirectURLKey;  // "redirect_uri"
extern const QString KDSFacebookFieldsKey;       // "fields"
extern const QString KDSFacebookGraphFriendsUrl;    // Graph path "/me/friends"
extern const QString KDSFacebookDialogInviteUrl;    // dialog path "/dialog/apprequests"
extern const QString KDSFacebookDefaultRedirectUrl; // "fbconnect://success"

class KDSInviteUtility {
public:
    enum class Redirect { NotARedirect, Finished, Cancelled };

    // UTF-8 percent escaping that leaves only ASCII letters, digits and - _ . ~ as they are.
    static QString stringByURLEncodingString(const QString &text);
    // The dialog's URL for the parameters: the given ones (the recipients under "to" as a list of
    // ids, joined with ","), with the redirect, "display" = "touch" and the two frictionless flags
    // set to "0"; each entry "key=escaped value", in key order, joined with "&".
    static QUrl inviteUrlWithParams(const QVariantMap &parameters);
    // An "fbconnect" URL with a query finishes the dialog, unless the query carries "error_code";
    // one without a query, or with an error, cancels it. Any other URL is not a redirect.
    static Redirect classifyRedirect(const QUrl &url);
    // Whether the dialog may be opened at the address: https, or plain http to this machine's own
    // loopback address when the settings allow plain http (the tests' stand-in).
    static bool isSecureDialogURL(const QUrl &url);
};
