// The settings request, the achievement synchronisation and the social post contents: what each
// sends and how its reply is read.
#include "network/EngineFixture.h"

#include "network/gamification/KDNetworkGamificationDataSuccessResponse.h"
#include "network/gamification/KDNetworkGamificationRequestParameter.h"
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNGooglePlusPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"
#include "network/postcontent/KDNetworkBadgeAward.h"
#include "network/postcontent/KDNetworkFitnessStatistic.h"
#include "network/postcontent/KDNetworkLevelInfo.h"
#include "network/postcontent/KDNetworkRecordSet.h"
#include "network/postcontent/KDNetworkSessionCompleted.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForHeartRateSummary.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentForSession.h"
#include "network/settings/KDNSettingsSuccessResponse.h"

#include <QJsonDocument>

namespace {
// Wraps a JSON text as a raw reply with a JSON content type and the given status, 200 by default.
// The text is sent unchanged, so malformed or non-object JSON can be tested as well.
TestServerReply jsonText(const char *json, int status = 200)
{
    return TestServerReply::raw(status, json, "application/json");
}

// Paths that the recorded requests are matched against. The heart-rate summary posts in these
// tests also go to the sport-session paths.
const QString kFacebookPath = QStringLiteral("/socialMedia/v2/sportSession/facebook");
const QString kTwitterPath = QStringLiteral("/socialMedia/v2/sportSession/twitter");
const QString kGamificationPath = QStringLiteral("/users/gamification/sync");
}

class ServiceRequests : public EngineFixture {};

// A settings reply that lacks a key leaves that flag at its default: showRateDialog true and
// enableCrossPromoScreen false.
TEST_F(ServiceRequests, SettingsFlagsKeepTheirDefaultsUnlessTheReplyHasThem)
{
    // A key that is present is read by the flag rules. The text "true" and the number 1 read as
    // true, while 0 and an object read as false. A null counts as present and reads false, so it
    // overrides the default true of showRateDialog, unlike a missing key.
    const struct {
        const char *reply;
        bool showRateDialog;
        bool enableCrossPromoScreen;
    } cases[] = {
        {R"({})", true, false},
        {R"({"enableCrossPromoScreen": true})", true, true},
        {R"({"showRateDialog": false, "enableCrossPromoScreen": "true"})", false, true},
        {R"({"showRateDialog": null, "enableCrossPromoScreen": {"on": true}})", false, false},
        {R"({"showRateDialog": 0, "enableCrossPromoScreen": 1})", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        // Clearing the recorded requests each round makes requests().first() below this round's
        // request.
        server.clearRequests();
        // Queues this row's reply for the settings path, so the engine reads the row's JSON
        // instead of the server's own settings.
        server.enqueue(QStringLiteral("GET"), QStringLiteral("/settings/apps"), jsonText(c.reply));
        Outcome outcome;
        engine->requestServerSettings(outcome.onSuccess<KDNSettingsSuccessResponse>(), outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        // Exactly one success event is required; an error callback as well would make the list
        // longer.
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        const auto response = outcome.successAs<KDNSettingsSuccessResponse>();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->settings().showRateDialog, c.showRateDialog);
        EXPECT_EQ(response->settings().enableCrossPromoScreen, c.enableCrossPromoScreen);
        const TestServerRequest request = server.requests().first();
        EXPECT_EQ(request.method, QStringLiteral("GET"));
        EXPECT_EQ(request.path, QStringLiteral("/settings/apps"));
        // The settings request is a GET with an empty body.
        EXPECT_TRUE(request.body.isEmpty());
    }

    // The server's own answer.
    server.setAppSettings({{QStringLiteral("showRateDialog"), false}, {QStringLiteral("enableCrossPromoScreen"), true}});
    // No reply is queued now, so the answer comes from the app settings set just above, and these
    // flip both defaults.
    Outcome outcome;
    engine->requestServerSettings(outcome.onSuccess<KDNSettingsSuccessResponse>(), outcome.onError());
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome.successAs<KDNSettingsSuccessResponse>());
    EXPECT_FALSE(outcome.successAs<KDNSettingsSuccessResponse>()->settings().showRateDialog);
    EXPECT_TRUE(outcome.successAs<KDNSettingsSuccessResponse>()->settings().enableCrossPromoScreen);
}

// A synchronisation sends one lastUpdatedAt text and reads every field of each item in the badges
// and records lists.
TEST_F(ServiceRequests, AchievementSyncSendsTheLastTimeAndReadsEveryField)
{
    // signIn returns the user's id, which the test server uses to file the items under that user.
    const quint64 userId = signIn();
    // Several numbers here are texts, such as entityId "1001", resourceVersionCreated "172800000",
    // groupPriority "2" and relatedResourceId "-42", so the reader must accept numbers in text
    // form. resourceId is 2^53 + 1, so it must keep its exact integer value.
    server.addGamificationItem(userId, QStringLiteral("badges"), QJsonDocument::fromJson(R"({
        "entityType": "user", "entityId": "1001", "resourceType": "badge", "resourceId": 9007199254740993,
        "resourceTimestamp": 86400000, "resourceVersionCreated": "172800000",
        "content": {"contentName": "early-bird", "categoryName": "habits", "appPlatform": "linux", "appBranch": "main",
                    "appFeatureSet": "basic", "subscriptionType": "free", "sortOrder": 3, "groupType": "stack",
                    "groupName": "mornings", "groupPriority": "2",
                    "translations": {"title": "Early bird", "fulfilledDescription": "Done", "nonFulfilledDescription": "Not yet"},
                    "stateAssetBaseUrls": {"awarded": "https://img/a", "visible": "https://img/v", "secret": "https://img/s", "hidden": "https://img/h"}},
        "state": {"currentState": "awarded", "fulfilled": true, "fulfilledPercentage": 0.75,
                  "stateReached": {"awarded": 1000, "visible": 2000, "secret": null},
                  "values": [{"type": "count", "value": 7}, {"type": "unit", "value": "bpm"}],
                  "relatedResourceType": "run_session", "relatedResourceId": "-42"}})").toVariant().toMap());
    // A record item with an empty content map and a null state, so that neither of the optional
    // parts is set.
    server.addGamificationItem(userId, QStringLiteral("records"), {{QStringLiteral("resourceType"), QStringLiteral("record")},
                                                                  {QStringLiteral("resourceId"), 5},
                                                                  {QStringLiteral("content"), QVariantMap()},
                                                                  {QStringLiteral("state"), QVariant::fromValue(nullptr)}});

    // A user's first synchronisation sends "0" and gets everything.
    Outcome first;
    engine->syncGamificationDataWithLastUpdatedAt(QDateTime(), first.onSuccess<KDNetworkGamificationDataSuccessResponse>(), first.onError());
    ASSERT_TRUE(waitFor(first));
    ASSERT_EQ(first.events, QStringList{QStringLiteral("success")});
    const QList<TestServerRequest> sent = server.requestsTo(kGamificationPath);
    // The body holds lastUpdatedAt alone, as a text and not a number.
    EXPECT_EQ(sent.last().json(), (QVariantMap{{QStringLiteral("lastUpdatedAt"), QStringLiteral("0")}}));
    const auto reply = first.successAs<KDNetworkGamificationDataSuccessResponse>();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->httpStatusCode(), 200);
    // A full reply carries the server's "now", and that value is what the next synchronisation
    // sends.
    EXPECT_TRUE(reply->now().isValid());
    ASSERT_EQ(reply->badges().size(), 1);
    ASSERT_EQ(reply->records().size(), 1);

    const KDNetworkGamificationData &badge = reply->badges().first();
    EXPECT_EQ(badge.entityType, QStringLiteral("user"));
    // The text "1001" is read as a number.
    EXPECT_EQ(badge.entityId, 1001);
    EXPECT_EQ(badge.resourceId, 9007199254740993LL);
    EXPECT_EQ(badge.resourceTimestamp, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    // The text "172800000" is two days in milliseconds, so it reads as 1970-01-03 UTC.
    EXPECT_EQ(badge.resourceVersionCreated, QDateTime(QDate(1970, 1, 3), QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(badge.content && badge.state);
    EXPECT_EQ(badge.content->contentName, QStringLiteral("early-bird"));
    EXPECT_EQ(badge.content->subscriptionType, QStringLiteral("free"));
    EXPECT_EQ(badge.content->sortOrder, 3);
    // The text "2" is read as the integer 2.
    EXPECT_EQ(badge.content->groupPriority, 2);
    EXPECT_EQ(badge.content->title, QStringLiteral("Early bird"));
    EXPECT_EQ(badge.content->descriptionNonFulfilled, QStringLiteral("Not yet"));
    EXPECT_EQ(badge.content->imageBaseUrlHidden, QStringLiteral("https://img/h"));
    EXPECT_TRUE(badge.state->fulfilled);
    EXPECT_FLOAT_EQ(badge.state->fulfilledPercentage, 0.75f);
    EXPECT_EQ(badge.state->stateReachedVisible.toMSecsSinceEpoch(), 2000);
    EXPECT_EQ(badge.state->stateReachedSecret.toMSecsSinceEpoch(), 0); // null reads as 1970
    EXPECT_FALSE(badge.state->stateReachedHidden.isValid());             // missing stays unset
    ASSERT_EQ(badge.state->values.size(), 2);
    // The numeric value 7 is kept as the text "7", so the values list holds texts whatever the
    // JSON type was.
    EXPECT_EQ(badge.state->values[0].value, QStringLiteral("7"));
    // The text "-42" reads as a negative id.
    EXPECT_EQ(badge.state->relatedResourceId, -42);
    // description() joins the resource type, the id, the title, the percentage to one decimal
    // (0.75 gives 75.0%), the category, the group type, priority and name, and each value with its
    // type in brackets.
    EXPECT_EQ(badge.description(),
              QStringLiteral("[badge] (id 9007199254740993) Early bird / 75.0% - 1 / cat: habits / grp: stack 2 mornings / values: (7 (count), bpm (unit))"));
    const KDNetworkGamificationData &record = reply->records().first();
    // An empty content map and a null state both leave their optional unset rather than holding
    // empty values.
    EXPECT_FALSE(record.content.has_value());
    EXPECT_FALSE(record.state.has_value());

    // A later one sends the last "now" and, with nothing new, gets 204.
    Outcome later;
    // Passes the previous reply's now. Because nothing has changed since then, the test server
    // answers 204.
    engine->syncGamificationDataWithLastUpdatedAt(reply->now(), later.onSuccess<KDNetworkGamificationDataSuccessResponse>(), later.onError());
    ASSERT_TRUE(waitFor(later));
    ASSERT_EQ(later.events, QStringList{QStringLiteral("success")});
    // The time goes out as its millisecond count written as a text.
    EXPECT_EQ(server.requestsTo(kGamificationPath).last().json().value(QStringLiteral("lastUpdatedAt")),
              QVariant(QString::number(reply->now().toMSecsSinceEpoch())));
    ASSERT_TRUE(later.successAs<KDNetworkGamificationDataSuccessResponse>());
    // A 204 still reaches the success block, with an HTTP status of 204 and empty lists.
    EXPECT_EQ(later.success->httpStatusCode(), 204);
    EXPECT_TRUE(later.successAs<KDNetworkGamificationDataSuccessResponse>()->badges().isEmpty());
    // A 204 reply carries no now, so it gives no new time to store.
    EXPECT_FALSE(later.successAs<KDNetworkGamificationDataSuccessResponse>()->now().isValid());

    KDNetworkGamificationRequestParameter parameter;
    // A parameter with no lastUpdatedAt gives an empty dictionary; this differs from the engine
    // call, which sent "0".
    EXPECT_TRUE(parameter.dictionary().isEmpty());
    parameter.lastUpdatedAt = QDateTime::fromMSecsSinceEpoch(1500, Qt::UTC);
    // 1500 ms since the epoch becomes the text "1500".
    EXPECT_EQ(parameter.dictionary(), (QVariantMap{{QStringLiteral("lastUpdatedAt"), QStringLiteral("1500")}}));
}

// A reply that cannot be read as a whole turns into an error carrying its HTTP status. An item
// that cannot be read is dropped, and the other items are still taken.
TEST_F(ServiceRequests, AchievementRepliesThatCannotBeTrustedAreErrorsAndBadItemsAreSkipped)
{
    signIn();
    // Each row gives the status the error must carry, whether success is expected, and the number
    // of badges kept. In the bad-item row, 7 is not an object, an object id, 1e300 and -3 are no
    // valid ids, entityId is beyond 64 bits and 1e17 ms lies beyond the year 9999, so only ids 4
    // and 8 remain. A now of 1e17 fails the whole reply, and so does an HTML page, even with a 200
    // status.
    const struct {
        const char *name;
        TestServerReply reply;
        int status;
        bool success;
        int badges;
    } cases[] = {
        {"server error", jsonText(R"({"error": "boom"})", 500), 500, false, 0},
        {"unavailable", jsonText(R"({})", 503), 503, false, 0},
        {"empty lists", jsonText(R"({"now": 5, "badges": [], "records": null})"), 200, true, 0},
        {"wrong types read empty", jsonText(R"({"badges": [{"resourceId": 4, "content": "text", "state": []}]})"), 200, true, 1},
        // One bad item among good ones: skipped, the others taken.
        {"no object, no id, ids and times out of range",
         jsonText(R"({"badges": [{"resourceId": 4}, 7, {"resourceId": {"x": 1}}, {"resourceId": 1e300}, {"resourceId": -3},
                                 {"resourceId": 5, "entityId": "99999999999999999999"}, {"resourceId": 6, "resourceTimestamp": 1e17},
                                 {"resourceId": 8}]})"), 200, true, 2},
        {"time beyond the year 9999", jsonText(R"({"now": 1e17})"), 200, false, 0},
        {"html", TestServerReply::raw(200, "<html>maintenance</html>", "text/html"), 200, false, 0},
    };
    // Each row queues its own reply for the sync path, so the test server's own data is never used
    // here.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(QStringLiteral("POST"), kGamificationPath, c.reply);
        Outcome outcome;
        engine->syncGamificationDataWithLastUpdatedAt(QDateTime(), outcome.onSuccess<KDNetworkGamificationDataSuccessResponse>(),
                                                      outcome.onError());
        ASSERT_TRUE(waitFor(outcome));
        // An error row checks only that the error event alone fired and that it carries the row's
        // status.
        if (!c.success) {
            ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
            EXPECT_EQ(outcome.error->httpStatusCode(), c.status);
            continue;
        }
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")}) << outcome.error->description().toStdString();
        const auto reply = outcome.successAs<KDNetworkGamificationDataSuccessResponse>();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->badges().size(), c.badges);
        for (const KDNetworkGamificationData &item : reply->badges()) {
            // Ids 4 and 8 are the only well-formed items in the rows that keep any badges.
            EXPECT_TRUE(item.resourceId == 4 || item.resourceId == 8) << item.resourceId;
            // No row gives an object for content or state, so every kept item lacks both; the text
            // content and the list state read as missing.
            EXPECT_FALSE(item.content.has_value());
            EXPECT_FALSE(item.state.has_value());
        }
    }
}

TEST_F(ServiceRequests, HeartRateSummaryPostsSendTheFactsAndReadThePost)
{
    // A value of -1 for averageRestingHeartRate means there is none, so plain sends only the rate,
    // the type and the count; full adds a resting rate and a session id.
    KDNHeartRateMeasurementSocialMedia plain;
    plain.heartRate = 72;
    plain.measurementType = 2;
    plain.averageRestingHeartRate = -1;
    plain.numberOfMeasurements = 12;
    KDNHeartRateMeasurementSocialMedia full = plain;
    full.averageRestingHeartRate = 61;
    full.sportSessionId = 5001;

    // Facebook with a message (an empty one counts), Twitter never with one.
    Outcome facebook;
    // An empty QString, unlike std::nullopt, still adds the "message" key, with an empty value.
    engine->facebookPostContentForHeartRateSummary(plain, QString(""), facebook.onSuccess<KDNFacebookPostContentSuccessResponse>(),
                                                   facebook.onError());
    ASSERT_TRUE(waitFor(facebook));
    ASSERT_EQ(facebook.events, QStringList{QStringLiteral("success")});
    const TestServerRequest sent = server.requestsTo(kFacebookPath).last();
    // Every number is sent as a text under parameters, next to the fixed postKey, and facts that
    // are not set are left out.
    EXPECT_EQ(sent.json(), (QVariantMap{{QStringLiteral("postKey"), QStringLiteral("Health.heartRate.summary")},
                                        {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("heartRate"), QStringLiteral("72")},
                                                                                   {QStringLiteral("measurementType"), QStringLiteral("2")},
                                                                                   {QStringLiteral("numberOfMeasurements"), QStringLiteral("12")},
                                                                                   {QStringLiteral("message"), QString()}}}}));
    const auto post = facebook.successAs<KDNFacebookPostContentSuccessResponse>();
    ASSERT_TRUE(post);
    // The test server answers with a share link under its own base URL.
    EXPECT_TRUE(post->serverURLString().startsWith(server.baseURL() + QStringLiteral("/share/")));
    // The post's parameters hold the same link that serverURLString() returns.
    EXPECT_EQ(post->parametersDictionary().value(QStringLiteral("link")).toString(), post->serverURLString());

    Outcome twitter;
    // The Twitter call takes no message argument, so its parameters never hold one.
    engine->twitterPostContentForHeartRateSummary(full, twitter.onSuccess<KDNTwitterPostContentSuccessResponse>(), twitter.onError());
    ASSERT_TRUE(waitFor(twitter));
    ASSERT_EQ(twitter.events, QStringList{QStringLiteral("success")});
    // full adds averageRestingHeartRate and sportSessionId, both written as texts.
    EXPECT_EQ(server.requestsTo(kTwitterPath).last().json().value(QStringLiteral("parameters")),
              QVariant(QVariantMap{{QStringLiteral("heartRate"), QStringLiteral("72")},
                                   {QStringLiteral("measurementType"), QStringLiteral("2")},
                                   {QStringLiteral("averageRestingHeartRate"), QStringLiteral("61")},
                                   {QStringLiteral("numberOfMeasurements"), QStringLiteral("12")},
                                   {QStringLiteral("sportSessionId"), QStringLiteral("5001")}}));
    ASSERT_TRUE(twitter.successAs<KDNTwitterPostContentSuccessResponse>());
    // The Twitter reply is read as a message text, and the test server's message contains the rate
    // as "72 bpm".
    EXPECT_TRUE(twitter.successAs<KDNTwitterPostContentSuccessResponse>()->message().contains(QStringLiteral("72 bpm")));
}

// The subclass of a fitness event decides the post key and the parameters. Durations are given in
// seconds and sent in milliseconds: for example, the level's 1 becomes 1000 and the session's 90
// becomes 90000.
TEST_F(ServiceRequests, FitnessEventsChooseTheirPostKeyAndParameters)
{
    KDNetworkLevelInfo level;
    level.trainingsDay = 3;
    level.trainingsDaysTotal = 30;
    level.level = 2;
    level.sportTypeId = 7;
    level.goal = 100;
    level.repetitions = 40;
    level.repetitionsToGo = 60;
    level.duration = 1;
    level.record = 25;
    KDNetworkSessionCompleted session;
    session.sportTypeId = 7;
    session.repetitions = 40;
    session.duration = 90;
    KDNetworkRecordSet record;
    record.sportTypeId = 7;
    record.record = 41;
    record.duration = 60;
    KDNetworkBadgeAward badge;
    badge.badgeName = QStringLiteral("Early bird");
    badge.contentName = QStringLiteral("early-bird");
    KDNetworkFitnessStatistic statistic;
    statistic.sportTypeId = 7;
    statistic.level = 2;
    statistic.month = 5;
    statistic.year = 2025;
    statistic.repetitions = 400;
    statistic.repetitionsPerDay = 13;
    statistic.record = 41;
    statistic.duration = 2;
    // Copies statistic with a fitnessType: 1 means by level, 2 by month, 3 by year, 4 overall, and
    // 5 is a type the request does not know.
    const auto statisticOf = [&](int type) {
        KDNetworkFitnessStatistic s = statistic;
        s.fitnessType = type;
        return s;
    };
    const KDNetworkFitnessStatistic byLevel = statisticOf(1), byMonth = statisticOf(2), byYear = statisticOf(3),
                                    overall = statisticOf(4), unknown = statisticOf(5);
    // A base event that is none of the subclasses gives an empty post key and no parameters.
    const KDNetworkFitnessEvent other;
    // These are the parameters that every known statistic sends; each adds only its own level,
    // month or year, and overall adds nothing.
    const QVariantMap common{{QStringLiteral("sportTypeId"), 7},        {QStringLiteral("repetitions"), 400},
                             {QStringLiteral("repetitionsPerDay"), 13}, {QStringLiteral("duration"), 2000},
                             {QStringLiteral("record"), 41}};
    // Returns a copy of the map with one key added, and leaves common unchanged.
    const auto with = [](QVariantMap map, const QString &key, int value) {
        map.insert(key, value);
        return map;
    };
    // event binds by reference to the objects above, so each row's case is picked by the event's
    // own type. The field trainingsDay is sent under the key "trainingDay".
    const struct {
        const char *name;
        const KDNetworkFitnessEvent &event;
        QString postKey;
        QVariantMap parameters;
    } cases[] = {
        {"level info", level, QStringLiteral("Fitness.levelInfo"),
         {{QStringLiteral("trainingDay"), 3}, {QStringLiteral("trainingDaysTotal"), 30}, {QStringLiteral("level"), 2},
          {QStringLiteral("sportTypeId"), 7}, {QStringLiteral("goal"), 100}, {QStringLiteral("repetitions"), 40},
          {QStringLiteral("repetitionsToGo"), 60}, {QStringLiteral("duration"), 1000}, {QStringLiteral("record"), 25}}},
        {"session", session, QStringLiteral("Fitness.sessionCompleted"),
         {{QStringLiteral("sportTypeId"), 7}, {QStringLiteral("repetitions"), 40}, {QStringLiteral("duration"), 90000}}},
        {"record", record, QStringLiteral("Fitness.recordSet"),
         {{QStringLiteral("sportTypeId"), 7}, {QStringLiteral("record"), 41}, {QStringLiteral("duration"), 60000}}},
        {"badge without picture", badge, QStringLiteral("Fitness.badgeAwarded"),
         {{QStringLiteral("badgeName"), QStringLiteral("Early bird")}, {QStringLiteral("contentName"), QStringLiteral("early-bird")}}},
        {"by level", byLevel, QStringLiteral("Fitness.statisticsByLevel"), with(common, QStringLiteral("level"), 2)},
        {"by month", byMonth, QStringLiteral("Fitness.statisticsByMonth"), with(common, QStringLiteral("month"), 5)},
        {"by year", byYear, QStringLiteral("Fitness.statisticsByYear"), with(common, QStringLiteral("year"), 2025)},
        {"overall", overall, QStringLiteral("Fitness.statisticsOverall"), common},
        {"unknown statistic", unknown, QString(), common},
        {"another event", other, QString(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The request is built directly, with no engine involved; std::nullopt means no message.
        const KDServerRequestSocialMediaPostContentForSession request(KDServerRequestSocialMediaPostContentBase::GooglePlus,
                                                                      std::nullopt, c.event);
        // The Google+ network sends to the gplus path, whatever the event is.
        EXPECT_EQ(request.requestURL(), QStringLiteral("/socialMedia/v2/sportSession/gplus"));
        EXPECT_EQ(request.requestHttpMethod(), QStringLiteral("POST"));
        // As the server reads it: numbers arrive as JSON numbers.
        const QVariantMap body = QJsonDocument::fromJson(QJsonDocument::fromVariant(*request.requestHttpBody()).toJson()).toVariant().toMap();
        EXPECT_EQ(body.value(QStringLiteral("postKey")).toString(), c.postKey);
        EXPECT_EQ(body.value(QStringLiteral("parameters")).toMap(), c.parameters);
    }
    // The unknown statistic type is logged by number, and its post key stays empty.
    EXPECT_TRUE(environment.logContains(QStringLiteral("Unsuppported fitness statistics type 5")));
    // communityWord gives an empty text for 3.
    EXPECT_EQ(KDServerRequestSocialMediaPostContentBase::communityWord(3), QString());

    // Through the engine: the message goes to Facebook only, the Google+ reply is read.
    Outcome facebook, googlePlus;
    // Both requests are started before either one is waited for, so they run at the same time.
    engine->facebookPostContentForFitnessEvent(session, QStringLiteral("Done!"), facebook.onSuccess<KDNFacebookPostContentSuccessResponse>(),
                                               facebook.onError());
    engine->googlePlusPostContentForFitnessEvent(record, googlePlus.onSuccess<KDNGooglePlusPostContentSuccessResponse>(), googlePlus.onError());
    // The && only waits for googlePlus once the facebook request has finished.
    ASSERT_TRUE(waitFor(facebook) && waitFor(googlePlus));
    ASSERT_EQ(facebook.events, QStringList{QStringLiteral("success")});
    // Only the Facebook call takes a message, and it appears under parameters as "message".
    EXPECT_EQ(server.requestsTo(kFacebookPath).last().json().value(QStringLiteral("parameters")).toMap().value(QStringLiteral("message")),
              QVariant(QStringLiteral("Done!")));
    ASSERT_TRUE(googlePlus.successAs<KDNGooglePlusPostContentSuccessResponse>());
    // The test server's Google+ message begins with the post key it received.
    EXPECT_TRUE(googlePlus.successAs<KDNGooglePlusPostContentSuccessResponse>()->message().startsWith(QStringLiteral("Fitness.recordSet")));
    EXPECT_TRUE(googlePlus.successAs<KDNGooglePlusPostContentSuccessResponse>()->serverURLString().startsWith(QStringLiteral("http://")));
}

TEST_F(ServiceRequests, OnlyPostsOfTextsWithWebLinksAreAccepted)
{
    // Only heartRate is set, so the request content is the same for every row.
    KDNHeartRateMeasurementSocialMedia summary;
    summary.heartRate = 70;
    // A link must be an https web address, so the javascript and file links are refused. The post
    // must be an object whose fields are texts. A url that is missing, null or empty is accepted,
    // but a url that is a number is not. The Twitter message must be a text, and an HTML page is
    // never accepted.
    const struct {
        const char *name;
        QString path;
        const char *reply;
        bool accepted;
    } cases[] = {
        {"facebook", kFacebookPath, R"({"url": "https://example.org/p/1", "post": {"link": "https://example.org/p/1", "name": "x"}})", true},
        {"facebook script link", kFacebookPath, R"x({"url": "javascript:alert(1)", "post": {"name": "x"}})x", false},
        {"facebook file link", kFacebookPath, R"({"url": "file:///etc/passwd", "post": {"name": "x"}})", false},
        {"facebook number in post", kFacebookPath, R"({"url": "https://example.org", "post": {"name": 5}})", false},
        {"facebook post as list", kFacebookPath, R"({"url": "https://example.org", "post": ["x"]})", false},
        {"facebook without post", kFacebookPath, R"({"url": "https://example.org"})", false},
        // Without a link the post goes to the feed: a reply without "url" (or with none) is a post.
        {"facebook without url", kFacebookPath, R"({"post": {"name": "x"}})", true},
        {"facebook url null", kFacebookPath, R"({"url": null, "post": {"name": "x"}})", true},
        {"facebook url empty", kFacebookPath, R"({"url": "", "post": {"name": "x"}})", true},
        {"facebook url as number", kFacebookPath, R"({"url": 5, "post": {"name": "x"}})", false},
        {"twitter", kTwitterPath, R"({"message": "My heart rate"})", true},
        {"twitter message as number", kTwitterPath, R"({"message": 72})", false},
        {"twitter message null", kTwitterPath, R"({"message": null})", false},
        {"twitter html", kTwitterPath, "<html>hello</html>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(QStringLiteral("POST"), c.path, jsonText(c.reply));
        Outcome outcome;
        if (c.path == kFacebookPath) {
            // std::nullopt leaves the message out of the parameters, which the check after the
            // loop relies on.
            engine->facebookPostContentForHeartRateSummary(summary, std::nullopt, outcome.onSuccess<KDNFacebookPostContentSuccessResponse>(),
                                                           outcome.onError());
        } else {
            engine->twitterPostContentForHeartRateSummary(summary, outcome.onSuccess<KDNTwitterPostContentSuccessResponse>(), outcome.onError());
        }
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome.events, QStringList{c.accepted ? QStringLiteral("success") : QStringLiteral("error")});
        // A success response is set exactly for the accepted rows.
        EXPECT_EQ(outcome.success != nullptr, c.accepted);
        if (c.accepted && c.path == kFacebookPath) {
            const auto post = outcome.successAs<KDNFacebookPostContentSuccessResponse>();
            ASSERT_TRUE(post);
            // serverURLString() is empty exactly when the reply held no https link, as in the rows
            // without a url.
            EXPECT_EQ(post->serverURLString().isEmpty(), !QByteArray(c.reply).contains("https://"));
            EXPECT_EQ(post->parametersDictionary().value(QStringLiteral("name")).toString(), QStringLiteral("x"));
        }
    }
    // Because the first Facebook request passed std::nullopt, its parameters lack the "message"
    // key.
    EXPECT_FALSE(server.requestsTo(kFacebookPath).first().json().value(QStringLiteral("parameters")).toMap().contains(QStringLiteral("message")));
}
