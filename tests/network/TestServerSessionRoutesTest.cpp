// The test server's sport-session routes, which the session requests are built against: uploads
// store the body under a session id (a change keeps its id), the details answer the session with
// only the traces asked for.
#include "network/EngineFixture.h"

class SessionRoutes : public EngineFixture {
protected:
    // Posts the body to the path on the test server and waits for the outcome. Exactly one event
    // must arrive: success when 200 is expected, otherwise an error carrying that HTTP status.
    // Returns the success response's dictionary, or an empty map after an error.
    QVariantMap call(const QString &path, const QVariantMap &body, int expectedStatus = 200)
    {
        Outcome outcome;
        add(outcome, path, QStringLiteral("POST"), body);
        EXPECT_TRUE(waitFor(outcome));
        if (expectedStatus == 200) {
            EXPECT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        } else {
            EXPECT_EQ(outcome.events, QStringList{QStringLiteral("error")});
            EXPECT_EQ(outcome.error ? outcome.error->httpStatusCode() : 0, expectedStatus);
        }
        return outcome.success ? outcome.success->dictionary() : QVariantMap();
    }
};

TEST_F(SessionRoutes, UploadsAreStoredAndDetailsCarryTheTracesAskedFor)
{
    const quint64 userId = signIn();
    // A badge for the user, which the manual upload should report back in its gamification part.
    server.addGamificationItem(userId, QStringLiteral("badges"), {{QStringLiteral("resourceId"), 9}});

    // An old session id of "0" asks for a new session. The reply carries its id and, with a
    // gamification timestamp of 0 sent along, the one badge added above.
    const QVariantMap manual = call(QStringLiteral("/runsessions/uploadManual"),
                                    {{QStringLiteral("oldSessionId"), QStringLiteral("0")}, {QStringLiteral("sportTypeId"), QStringLiteral("1")},
                                     {QStringLiteral("startTime"), QStringLiteral("1735718400")}, {QStringLiteral("duration"), QStringLiteral("600")},
                                     {QStringLiteral("gamification"), QVariantMap{{QStringLiteral("lastUpdatedAt"), QStringLiteral("0")}}}});
    const qint64 manualId = manual.value(QStringLiteral("runSessionId")).toLongLong();
    EXPECT_GT(manualId, 0);
    EXPECT_EQ(manual.value(QStringLiteral("gamification")).toMap().value(QStringLiteral("badges")).toList().size(), 1);

    // The heart-rate part of the recorded upload, kept whole so it can be compared with what the
    // details return when everything is asked for.
    const QVariantMap heartRate{{QStringLiteral("avg"), QStringLiteral("120")}, {QStringLiteral("trace"), QStringLiteral("AAEC")},
                                {QStringLiteral("count"), QStringLiteral("1")}, {QStringLiteral("version"), QStringLiteral("1")},
                                {QStringLiteral("zones"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("zone1")}}}}};
    const QVariantMap recorded = call(QStringLiteral("/runsessions/v2/upload"),
                                      {{QStringLiteral("sportTypeId"), QStringLiteral("3")}, {QStringLiteral("startTime"), QStringLiteral("1735718400")},
                                       {QStringLiteral("endTime"), QStringLiteral("1735722000")}, {QStringLiteral("heartRateData"), heartRate},
                                       {QStringLiteral("speedData"), QVariantMap{{QStringLiteral("avg"), QStringLiteral("0.0000")},
                                                                                 {QStringLiteral("trace"), QStringLiteral("AAAA")}}}});
    const qint64 recordedId = recorded.value(QStringLiteral("runSessionId")).toLongLong();
    // Ids grow with each upload, so the recorded session gets a larger id than the manual one.
    EXPECT_GT(recordedId, manualId);

    // A change of the manual session keeps its id; an unknown one is refused.
    EXPECT_EQ(call(QStringLiteral("/runsessions/uploadManual"),
                   {{QStringLiteral("oldSessionId"), QString::number(manualId)}, {QStringLiteral("sportTypeId"), QStringLiteral("2")},
                    {QStringLiteral("startTime"), QStringLiteral("1735718400")}})
                  .value(QStringLiteral("runSessionId"))
                  .toLongLong(),
              manualId);
    // An old session id the server does not know is answered with 404.
    call(QStringLiteral("/runsessions/uploadManual"),
         {{QStringLiteral("oldSessionId"), QStringLiteral("4242")}, {QStringLiteral("sportTypeId"), QStringLiteral("2")},
          {QStringLiteral("startTime"), QStringLiteral("1")}},
         404);
    // Only two sessions are stored: the change replaced the first, and the refused upload added
    // none. The first now holds the changed sport type and is marked manual; the recorded one is
    // not.
    const QList<QVariantMap> stored = server.sportSessions(userId);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].value(QStringLiteral("sportTypeId")), QVariant(QStringLiteral("2")));
    EXPECT_TRUE(stored[0].value(QStringLiteral("manual")).toBool());
    EXPECT_FALSE(stored[1].value(QStringLiteral("manual")).toBool());

    const QString details = QStringLiteral("/runsessions/v2/%1/details").arg(recordedId);
    // Without include flags, the details keep only the average of the heart-rate data, dropping
    // its trace, count, version and zones. The speed data loses its trace too.
    const QVariantMap bare = call(details, {}).value(QStringLiteral("runSessions")).toMap();
    EXPECT_EQ(bare.value(QStringLiteral("id")).toLongLong(), recordedId);
    EXPECT_EQ(bare.value(QStringLiteral("endTime")), QVariant(QStringLiteral("1735722000")));
    EXPECT_EQ(bare.value(QStringLiteral("heartRateData")).toMap(), (QVariantMap{{QStringLiteral("avg"), QStringLiteral("120")}}));
    EXPECT_FALSE(bare.value(QStringLiteral("speedData")).toMap().contains(QStringLiteral("trace")));

    // Asking for the heart-rate trace and zones returns the heart-rate part exactly as uploaded.
    // The speed trace was not asked for, so it stays out.
    const QVariantMap include{{QStringLiteral("include"), QStringLiteral("true")}, {QStringLiteral("version"), QStringLiteral("1")}};
    const QVariantMap full = call(details, {{QStringLiteral("includeHeartRateTrace"), include},
                                            {QStringLiteral("includeHeartRateZones"), QStringLiteral("true")}})
                                 .value(QStringLiteral("runSessions"))
                                 .toMap();
    EXPECT_EQ(full.value(QStringLiteral("heartRateData")).toMap(), heartRate);
    EXPECT_FALSE(full.value(QStringLiteral("speedData")).toMap().contains(QStringLiteral("trace")));

    // Details for an unknown session id are refused with 404.
    call(QStringLiteral("/runsessions/v2/4242/details"), {}, 404);
}
