/*
 * Checks the invite helpers without the UI. The tests cover parsing friends from a graph reply,
 * reading their first device and putting iOS users first. They also cover percent-encoding text,
 * building the invite dialog address and sorting dialog redirects into finished, cancelled or
 * neither. Only the dialog address test uses the SocialTest fixture, for the server base address
 * it compares against.
 */
#include "SocialTestSupport.h"

#include "social/invite/KDSFacebookFriend.h"
#include "social/invite/KDSInviteUtility.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {
// Only friend "3" gets a silhouette picture, and each picture address ends with the id.
QVariantMap friendJson(const QString &id, const QString &first, const QString &last, const QVariant &devices = QVariant())
{
    QVariantMap map{{"id", id},
                    {"name", first + " " + last},
                    {"first_name", first},
                    {"last_name", last},
                    {"picture", QVariantMap{{"data", QVariantMap{{"is_silhouette", id == "3"}, {"url", "https://pics.example/" + id}}}}}};
    if (devices.isValid())
        map.insert("devices", devices);
    return map;
}

// Always appends a second, Android entry after the given one, so the tests can show that only the
// first device is read. For example, device("iOS") gives an iOS entry followed by an Android one.
QVariantList device(const QString &os, const QString &hardware = QString())
{
    QVariantMap entry{{"os", os}};
    if (!hardware.isEmpty())
        entry.insert("hardware", hardware);
    return {entry, QVariantMap{{"os", "Android"}}};
}
}

TEST(KDSFacebookFriend, ReadsTheGraphReplyAndPutsIOSUsersFirst)
{
    const QVariantList data = {friendJson("1", "Zoe", "Adams", device("Android")),
                               friendJson("2", "Ann", "Young", device("iOS", "iPhone")),
                               friendJson("3", "Bob", "Brown"),
                               friendJson("4", "Cid", "Clark", device("iOS", "iPad")),
                               friendJson("5", "Dan", "Baker", device("iOS", "iPod")),
                               friendJson("6", "Eve", "Evans", device("Windows Phone"))};
    const QByteArray reply = QJsonDocument(QJsonObject{{"data", QJsonArray::fromVariantList(data)}}).toJson();
    const std::optional<QList<KDSFacebookFriend>> friends = KDSFacebookFriend::friendsOfGraphReply(reply);
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->size(), 6);
    const KDSFacebookFriend &ann = friends->at(1);
    EXPECT_EQ(ann.identifier(), "2");
    EXPECT_EQ(ann.name(), "Ann Young");
    EXPECT_EQ(ann.firstName(), "Ann");
    EXPECT_EQ(ann.lastName(), "Young");
    EXPECT_EQ(ann.picture().profileUrl(), "https://pics.example/2");
    EXPECT_FALSE(ann.picture().isSilhouette());
    EXPECT_TRUE(friends->at(2).picture().isSilhouette());

    // Lists the expected device type per friend; friend index 2 has no devices at all. iOS friends
    // still list Android second, yet they are not Android users.
    const struct {
        int index;
        std::optional<int> type;
        bool ios;
        bool android;
    } devices[] = {{0, 1, false, true}, {1, 2, true, false}, {2, std::nullopt, false, false},
                   {3, 4, true, false}, {4, 8, true, false}, {5, 0, false, false}};
    for (const auto &d : devices) {
        const KDSFacebookFriend &f = friends->at(d.index);
        EXPECT_EQ(f.devices().has_value(), d.type.has_value()) << d.index;
        if (d.type) {
            EXPECT_EQ(f.devices()->type(), *d.type) << d.index << ": only the first device counts";
            EXPECT_EQ(f.devices()->isAndroidUser(), d.android) << d.index;
        }
        EXPECT_EQ(f.isIOSUser(), d.ios) << d.index;
    }

    QStringList order;
    for (const KDSFacebookFriend &f : KDSFacebookFriend::orderFacebookFriends(*friends))
        order << f.lastName();
    // iOS users come first, ordered by last name (Baker, Clark, Young), then the rest by last
    // name.
    EXPECT_EQ(order, (QStringList{"Baker", "Clark", "Young", "Adams", "Brown", "Evans"}));

    // Text that is not JSON and a top-level array both give no list, while an object without data
    // gives an empty one.
    EXPECT_FALSE(KDSFacebookFriend::friendsOfGraphReply("not json"));
    EXPECT_FALSE(KDSFacebookFriend::friendsOfGraphReply("[1,2]"));
    EXPECT_TRUE(KDSFacebookFriend::friendsOfGraphReply("{}")->isEmpty());
}

TEST(KDSInviteUtility, EscapesEverythingButUnreservedCharacters)
{
    // Letters, digits and "-_.~" pass unchanged. Every other character is percent-encoded with
    // upper-case hex, and non-ASCII text as its UTF-8 bytes.
    EXPECT_EQ(KDSInviteUtility::stringByURLEncodingString("aZ09-_.~"), "aZ09-_.~");
    EXPECT_EQ(KDSInviteUtility::stringByURLEncodingString(":!*();@/&?#[]+$,='%\" "),
              "%3A%21%2A%28%29%3B%40%2F%26%3F%23%5B%5D%2B%24%2C%3D%27%25%22%20");
    EXPECT_EQ(KDSInviteUtility::stringByURLEncodingString(QString::fromUtf8("’é")), "%E2%80%99%C3%A9");
}

using KDSInviteDialogRequestTest = SocialTest;

TEST_F(KDSInviteDialogRequestTest, DialogURLCarriesTheParametersInKeyOrder)
{
    // The query comes out in key order. The function adds display, frictionless,
    // get_frictionless_recipients and redirect_uri itself, and it joins the recipients with commas
    // before encoding.
    const QUrl url = KDSInviteUtility::inviteUrlWithParams({{KDSFacebookAppIdKey, "862140937518264"},
                                                            {KDSFacebookMessageKey, "Measure your heart rate & more!"},
                                                            {KDSFacebookTitleKey, "Invite friends"},
                                                            {KDSFacebookAccessTokenKey, "tok"},
                                                            {KDSFacebookRecipientsKey, QStringList{"11", "22", "33"}}});
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), network.dialogBaseURL() + "/dialog/apprequests");
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
              "access_token=tok&app_id=862140937518264&display=touch&frictionless=0&get_frictionless_recipients=0"
              "&message=Measure%20your%20heart%20rate%20%26%20more%21&redirect_uri=fbconnect%3A%2F%2Fsuccess"
              "&title=Invite%20friends&to=11%2C22%2C33");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("to", QUrl::FullyDecoded), "11,22,33");
}

TEST(KDSInviteUtility, RedirectsFinishOrCancel)
{
    // A success redirect with a request finishes; without one, or with an error code, it counts as
    // cancelled. The scheme is matched regardless of case, and other addresses are not redirects.
    const struct {
        const char *url;
        KDSInviteUtility::Redirect redirect;
    } cases[] = {
        {"fbconnect://success?request=4242&to%5B0%5D=11", KDSInviteUtility::Redirect::Finished},
        {"fbconnect://success", KDSInviteUtility::Redirect::Cancelled},
        {"fbconnect://success?error_code=4201&error_message=User+canceled", KDSInviteUtility::Redirect::Cancelled},
        {"FBCONNECT://success?request=1", KDSInviteUtility::Redirect::Finished},
        {"https://m.facebook.com/dialog/apprequests?x=1", KDSInviteUtility::Redirect::NotARedirect},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KDSInviteUtility::classifyRedirect(QUrl(c.url)), c.redirect) << c.url;
}
