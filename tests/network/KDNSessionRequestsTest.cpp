// The sport-session uploads and the details load: what each sends, how the replies are read, and a
// recorded session that goes to the test server and comes back.
#include "network/EngineFixture.h"

#include "network/engine/KDServerTimestamp.h"
#include "network/sport/KDNLoadSessionSuccessResponse.h"
#include "network/sport/KDNUploadSessionSuccessResponse.h"
#include "network/sport/KDServerRequestSessionDetails.h"
#include "network/sport/KDServerRequestUploadManualSession.h"
#include "network/sport/KDServerRequestUploadSession.h"
#include "network/trace/KDFTraceConverter.h"

namespace {

// Turns milliseconds since the epoch into a UTC date, which is the form the trace samples take.
QDateTime ms(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

// Builds sensor info with a vendor; the name stays unset unless one is given, and an unset name is
// left out of the upload.
KDNetworkSensorHardwareInfo sensor(const QString &vendor, std::optional<QString> name = std::nullopt)
{
    KDNetworkSensorHardwareInfo info;
    info.vendor = vendor;
    info.name = name;
    return info;
}

// A recorded session with every trace, zones, sensors and the additional facts.
KDNetworkSession recordedSession()
{
    // The session is 40 s long and moves 1000.6 m. Its samples carry the elapsed milliseconds and
    // metres at each point, and the zone totals below are worked out from these.
    KDNetworkSession s;
    s.sportType = 3;
    s.startUnixTimestamp = 1700000000000;
    s.endUnixTimestamp = 1700000040000;
    s.duration = 40000;
    s.pause = 1500;
    // The distance is sent rounded, so 1000.6 becomes "1001".
    s.distance = 1000.6f;
    s.upwardInMeter = 12;
    s.downwardInMeter = 9;
    // weather 0 and feeling 2 are sent as the ids 1 and 3; the upload adds one to each.
    s.weather = 0;
    s.feeling = 2;
    s.note = QStringLiteral("windy");
    s.temperature = 14.5;
    s.avgHeartRate = 128;
    s.maxHeartRate = 171;
    s.avgCadence = 82;
    s.maxCadence = 95;
    s.totalCrankRevolutions = 55;
    s.stepCount = 3000;
    s.avgStepFrequencyInStepsPerMinute = 160.4f;
    s.maxStepFrequencyInStepsPerMinute = 181.5f;
    s.avgSpeed = 2.5f;  // 9 km/h
    s.maxSpeed = 5.0f;  // 18 km/h
    // Each zone runs from its lower limit up to the next limit minus one, and the last zone runs
    // up to End: 100–119, 120–139, 140–159, 160–179 and 180–200.
    s.heartRateZoneBegin = 100;
    s.heartRateZone12 = 120;
    s.heartRateZone23 = 140;
    s.heartRateZone34 = 160;
    s.heartRateZone45 = 180;
    s.heartRateZoneEnd = 200;
    // Cadence has four zones, so it has one limit fewer: 60–69, 70–79, 80–89 and 90–100.
    s.cadenceZoneBegin = 60;
    s.cadenceZone12 = 70;
    s.cadenceZone23 = 80;
    s.cadenceZone34 = 90;
    s.cadenceZoneEnd = 100;
    KDNetworkLocation location;
    location.unixTimestamp = 1700000001000;
    // A float cannot hold 8.5417 exactly, so the upload prints it as "8.5417004".
    location.longitude = 8.5417f;
    location.latitude = 47.3769f;
    location.sessionDuration = 1000;
    // Two identical points, so that the count reads "2".
    s.locationArray = {location, location};
    s.heartRateArray = {{ms(1700000010000), 110, 1.0f, 10000, 300}, {ms(1700000025000), 130, 0.9f, 25000, 800}};
    s.cadenceArray = {{ms(1700000010000), 85, 20, 1.0f, 10000, 300}};
    s.speedArray = {{ms(1700000010000), 3, 1, 1.0f, 10000, 300}};
    s.stepArray = {{ms(1700000010000), 2.0, 160.0, 26.0, 10.0, 300.0}};
    s.elevationArray = {{ms(1700000010000), 410.0f, 1, 0, 10000, 300}};
    s.heartRateSensorHardwareInfo = sensor(QStringLiteral("Pulsar"), QStringLiteral("Belt 2"));
    s.strideSensorHardwareInfo = sensor(QStringLiteral("Stride"));
    s.cadenceSensorHardwareInfo = sensor(QStringLiteral("Crank"), QStringLiteral("C1"));
    s.speedSensorHardwareInfo = sensor(QStringLiteral("Wheel"), QStringLiteral("S1"));
    return s;
}

// Builds one expected zone entry with its numbers as texts. min and max are added only when min is
// 0 or more, which is why "nozone" passes -1 and has neither.
QVariantMap zone(const char *name, int min, int max, int distance, int duration)
{
    QVariantMap z{{QStringLiteral("name"), QLatin1String(name)},
                  {QStringLiteral("distance"), QString::number(distance)},
                  {QStringLiteral("duration"), QString::number(duration)}};
    if (min >= 0) {
        z.insert(QStringLiteral("min"), QString::number(min));
        z.insert(QStringLiteral("max"), QString::number(max));
    }
    return z;
}

} // namespace

// The constructor signs in so that engine->user() is set, which stored() relies on.
class SessionRequests : public EngineFixture {
protected:
    SessionRequests() { signIn(); }

    // Runs the engine's upload; answers how it ended.
    Outcome upload(const KDNetworkSession &session, std::optional<QDateTime> date = std::nullopt)
    {
        Outcome outcome;
        engine->uploadSession(session, date, outcome.onSuccess<KDNUploadSessionSuccessResponse>(), outcome.onError());
        // EXPECT rather than ASSERT, so the outcome is returned even when the wait fails and the
        // caller's event check reports it.
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }
    // options is a bit set of KDServerRequestSessionDetails flags, and each flag asks for one
    // trace.
    Outcome load(qint64 id, int options)
    {
        Outcome outcome;
        engine->loadSessionWithGlobalId(id, options, outcome.onSuccess<KDNLoadSessionSuccessResponse>(), outcome.onError());
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }
    // The server's record of one of the user's sessions.
    QVariantMap stored(qint64 id) const
    {
        // Looks through the test server's sessions for this user and returns an empty map when no
        // session has the id.
        for (const QVariantMap &session : server.sportSessions(engine->user()->globalId)) {
            if (session.value(QStringLiteral("id")).toLongLong() == id)
                return session;
        }
        return {};
    }
    // The id of a new session on the server.
    qint64 uploadedSessionId()
    {
        // A default session is enough to get an id. When the upload fails the result is 0, and the
        // event check above reports the failure.
        const Outcome outcome = upload(KDNetworkSession());
        EXPECT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        return outcome.success ? outcome.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId() : 0;
    }
};

TEST_F(SessionRequests, RecordedUploadLogsInFirstAndSendsEveryTraceWithItsFigures)
{
    const KDNetworkSession session = recordedSession();
    const Outcome outcome = upload(session);
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
    const qint64 id = outcome.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId();
    EXPECT_GT(id, 0);

    // The profile load that follows a login runs on its own time and may come in between.
    QList<TestServerRequest> requests;
    // Requests to /users/ are dropped so that the count does not depend on when the profile load
    // runs.
    for (const TestServerRequest &request : server.requests()) {
        if (!request.path.startsWith(QLatin1String("/users/")))
            requests << request;
    }
    // Exactly two requests are left, the login first and then the upload.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, QStringLiteral("/auth/login"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/runsessions/v2/upload"));
    EXPECT_EQ(requests[1].method, QStringLiteral("POST"));
    const QVariantMap body = requests[1].json();

    // Every summary figure is sent as a text. upwardInMeter and downwardInMeter go out as
    // elevationGain and elevationLoss.
    const QVariantMap summary{{QStringLiteral("startTime"), QStringLiteral("1700000000000")},
                              {QStringLiteral("endTime"), QStringLiteral("1700000040000")},
                              {QStringLiteral("duration"), QStringLiteral("40000")},
                              {QStringLiteral("distance"), QStringLiteral("1001")},
                              {QStringLiteral("sportTypeId"), QStringLiteral("3")},
                              {QStringLiteral("pause"), QStringLiteral("1500")},
                              {QStringLiteral("elevationGain"), QStringLiteral("12")},
                              {QStringLiteral("elevationLoss"), QStringLiteral("9")}};
    for (auto it = summary.begin(); it != summary.end(); ++it)
        EXPECT_EQ(body.value(it.key()), it.value()) << it.key().toStdString();
    // The session has no globalSessionId, so the recorded upload leaves out oldSessionId
    // altogether.
    EXPECT_FALSE(body.contains(QStringLiteral("oldSessionId")));

    // The expected traces are packed with the same converter, so these checks confirm which trace
    // goes under which key and do not check the packing itself.
    const auto trace = [](const QByteArray &packed) { return KDFTraceConverter::base64StringForData(packed); };
    // count is the number of points. longitude and latitude come from the first point, printed
    // from the float.
    EXPECT_EQ(body.value(QStringLiteral("gpsData")).toMap(),
              (QVariantMap{{QStringLiteral("trace"), trace(KDFTraceConverter::dataForGPSTrace(session.locationArray))},
                           {QStringLiteral("count"), QStringLiteral("2")},
                           {QStringLiteral("version"), QStringLiteral("1")},
                           {QStringLiteral("longitude"), QStringLiteral("8.5417004")},
                           {QStringLiteral("latitude"), QStringLiteral("47.3768997")}}));

    // Heart rate: 110 from 0 to 10 s (zone 1), 130 to 25 s (zone 2), the rest outside.
    const QVariantMap heartRate = body.value(QStringLiteral("heartRateData")).toMap();
    EXPECT_EQ(heartRate.value(QStringLiteral("avg")), QStringLiteral("128"));
    EXPECT_EQ(heartRate.value(QStringLiteral("max")), QStringLiteral("171"));
    EXPECT_EQ(heartRate.value(QStringLiteral("trace")), trace(KDFTraceConverter::dataForHeartRateTrace(session.heartRateArray)));
    EXPECT_EQ(heartRate.value(QStringLiteral("count")), QStringLiteral("2"));
    EXPECT_EQ(heartRate.value(QStringLiteral("version")), QStringLiteral("1"));
    // Each sample's elapsed figures are cumulative. Zone 1 gets the first sample's 300 m and 10000
    // ms, and zone 2 gets 800 - 300 = 500 m and 25000 - 10000 = 15000 ms. nozone takes what
    // remains of the session: 1000 - 800 = 200 m and 40000 - 25000 = 15000 ms.
    EXPECT_EQ(heartRate.value(QStringLiteral("zones")).toList(),
              (QVariantList{zone("zone1", 100, 119, 300, 10000), zone("zone2", 120, 139, 500, 15000),
                            zone("zone3", 140, 159, 0, 0), zone("zone4", 160, 179, 0, 0), zone("zone5", 180, 200, 0, 0),
                            zone("nozone", -1, -1, 200, 15000)}));
    EXPECT_EQ(heartRate.value(QStringLiteral("sensor")).toMap(),
              (QVariantMap{{QStringLiteral("vendor"), QStringLiteral("Pulsar")}, {QStringLiteral("name"), QStringLiteral("Belt 2")}}));

    const QVariantMap cadence = body.value(QStringLiteral("cadenceData")).toMap();
    EXPECT_EQ(cadence.value(QStringLiteral("avg")), QStringLiteral("82"));
    EXPECT_EQ(cadence.value(QStringLiteral("totalCrankRevolutions")), QStringLiteral("55"));
    // The single sample, 85, falls in zone 3 (80–89) with 300 m and 10000 ms. nozone takes the
    // other 700 m and 30000 ms.
    EXPECT_EQ(cadence.value(QStringLiteral("zones")).toList(),
              (QVariantList{zone("zone1", 60, 69, 0, 0), zone("zone2", 70, 79, 0, 0), zone("zone3", 80, 89, 300, 10000),
                            zone("zone4", 90, 100, 0, 0), zone("nozone", -1, -1, 700, 30000)}));

    // The step figures are rounded, so 160.4 becomes "160" and 181.5 becomes "182". The stride
    // sensor has no name, so its map holds only the vendor.
    EXPECT_EQ(body.value(QStringLiteral("stepRateData")).toMap(),
              (QVariantMap{{QStringLiteral("trace"), trace(KDFTraceConverter::dataForStepTrace(session.stepArray))},
                           {QStringLiteral("version"), QStringLiteral("1")},
                           {QStringLiteral("count"), QStringLiteral("1")},
                           {QStringLiteral("avg"), QStringLiteral("160")},
                           {QStringLiteral("max"), QStringLiteral("182")},
                           {QStringLiteral("totalSteps"), QStringLiteral("3000")},
                           {QStringLiteral("sensor"), QVariantMap{{QStringLiteral("vendor"), QStringLiteral("Stride")}}}}));

    const QVariantMap speed = body.value(QStringLiteral("speedData")).toMap();
    // The speed is converted from m/s to km/h and printed with four decimals: 2.5 × 3.6 = 9 gives
    // "9.0000".
    EXPECT_EQ(speed.value(QStringLiteral("avg")), QStringLiteral("9.0000"));
    EXPECT_EQ(speed.value(QStringLiteral("max")), QStringLiteral("18.0000"));
    EXPECT_EQ(speed.value(QStringLiteral("trace")), trace(KDFTraceConverter::dataForSpeedTrace(session.speedArray)));

    EXPECT_EQ(body.value(QStringLiteral("elevationData")).toMap().value(QStringLiteral("trace")),
              trace(KDFTraceConverter::dataForElevationTrace(session.elevationArray)));
    // In this block the ids and the temperature stay JSON numbers, not texts. The weather and
    // feeling ids are one above the session's values.
    EXPECT_EQ(body.value(QStringLiteral("additionalInfoData")).toMap(),
              (QVariantMap{{QStringLiteral("weatherId"), 1},
                           {QStringLiteral("feelingId"), 3},
                           {QStringLiteral("notes"), QStringLiteral("windy")},
                           {QStringLiteral("temperature"), 14.5}}));
}

TEST_F(SessionRequests, RecordedUploadLeavesOutWhatTheSessionLacks)
{
    // Builds only the request body, with no engine, for a recorded session after one change.
    const auto without = [](std::function<void(KDNetworkSession &)> change) {
        KDNetworkSession s = recordedSession();
        change(s);
        return KDServerRequestUploadSession::bodyForSession(s);
    };
    // A bare session: summary and speed only, speed without trace.
    const QVariantMap bare = KDServerRequestUploadSession::bodyForSession(KDNetworkSession());
    // QVariantMap keeps its keys sorted, so the expected list is in alphabetical order. A default
    // session sends the summary and speedData only.
    EXPECT_EQ(QStringList(bare.keys()),
              (QStringList{QStringLiteral("distance"), QStringLiteral("duration"), QStringLiteral("elevationGain"),
                           QStringLiteral("elevationLoss"), QStringLiteral("endTime"), QStringLiteral("pause"),
                           QStringLiteral("speedData"), QStringLiteral("sportTypeId"), QStringLiteral("startTime")}));
    // Speed is sent even when it is zero, with avg and max but no trace.
    EXPECT_EQ(bare.value(QStringLiteral("speedData")).toMap(),
              (QVariantMap{{QStringLiteral("avg"), QStringLiteral("0.0000")}, {QStringLiteral("max"), QStringLiteral("0.0000")}}));

    // The heart-rate block is left out only when -1 marks both figures as missing and there is
    // neither a trace nor a sensor.
    const QVariantMap noHeartRate = without([](KDNetworkSession &s) {
        s.avgHeartRate = -1;
        s.maxHeartRate = -1;
        s.heartRateArray.clear();
        s.heartRateSensorHardwareInfo.reset();
    });
    EXPECT_FALSE(noHeartRate.contains(QStringLiteral("heartRateData")));

    // A heart-rate figure counts as missing at -1, but a cadence average counts as missing at 0.
    // Without a trace, no zones are sent either.
    const QVariantMap figuresOnly = without([](KDNetworkSession &s) {
        s.heartRateArray.clear();
        s.heartRateSensorHardwareInfo.reset();
        s.maxHeartRate = -1;
        s.cadenceArray.clear();
        s.cadenceSensorHardwareInfo.reset();
        s.avgCadence = 0;
    });
    EXPECT_EQ(figuresOnly.value(QStringLiteral("heartRateData")).toMap(), (QVariantMap{{QStringLiteral("avg"), QStringLiteral("128")}}));
    EXPECT_EQ(figuresOnly.value(QStringLiteral("cadenceData")).toMap(), (QVariantMap{{QStringLiteral("max"), QStringLiteral("95")}}));

    // No zone limits: the trace goes without a zone list.
    const QVariantMap noZones = without([](KDNetworkSession &s) { s.heartRateZoneEnd = 0; });
    // A heartRateZoneEnd of 0 is enough to drop the zone list while the trace is kept.
    EXPECT_TRUE(noZones.value(QStringLiteral("heartRateData")).toMap().contains(QStringLiteral("trace")));
    EXPECT_FALSE(noZones.value(QStringLiteral("heartRateData")).toMap().contains(QStringLiteral("zones")));

    // A known global id is sent as oldSessionId. Weather and feeling at -1, no note and no
    // temperature leave nothing for additionalInfoData, so the block is dropped.
    const QVariantMap known = without([](KDNetworkSession &s) {
        s.globalSessionId = 42;
        s.weather = -1;
        s.feeling = -1;
        s.note = QString();
        s.temperature.reset();
    });
    EXPECT_EQ(known.value(QStringLiteral("oldSessionId")), QStringLiteral("42"));
    EXPECT_FALSE(known.contains(QStringLiteral("additionalInfoData")));
}

TEST_F(SessionRequests, ManualUploadSendsTheSummaryAndOnlyTheGivenFacts)
{
    KDNetworkSession bare;
    bare.manuallyEntered = true;
    bare.sportType = 1;
    bare.startUnixTimestamp = 1700000000000;
    bare.duration = 3600000;
    bare.pause = 0;
    bare.distance = 10000.4f;
    bare.kCal = 640;
    bare.heartRateArray = recordedSession().heartRateArray; // never sent by the manual upload
    // Unlike the recorded upload, the manual body always has oldSessionId, "0" when there is no
    // id. It has no endTime, sends kCal as "calories" and rounds 10000.4 to "10000".
    const QVariantMap bareBody{{QStringLiteral("oldSessionId"), QStringLiteral("0")},
                               {QStringLiteral("sportTypeId"), QStringLiteral("1")},
                               {QStringLiteral("startTime"), QStringLiteral("1700000000000")},
                               {QStringLiteral("duration"), QStringLiteral("3600000")},
                               {QStringLiteral("pause"), QStringLiteral("0")},
                               {QStringLiteral("distance"), QStringLiteral("10000")},
                               {QStringLiteral("calories"), QStringLiteral("640")}};

    const Outcome first = upload(bare);
    ASSERT_EQ(first.events, QStringList{QStringLiteral("success")});
    // Without a session cookie the server refuses the first try; the engine logs in and retries.
    ASSERT_FALSE(server.requestsTo(QStringLiteral("/runsessions/uploadManual")).isEmpty());
    // last() is the retried request, and it must carry the same body as the refused first try.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/runsessions/uploadManual")).last().json(), bareBody);
    const qint64 id = first.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId();
    // The test server marks a session that came through the manual path as manual.
    EXPECT_TRUE(stored(id).value(QStringLiteral("manual")).toBool());

    // The same session again, with every fact given and the achievement time.
    KDNetworkSession full = bare;
    // With the id set, oldSessionId carries it, so the server updates the stored session.
    full.globalSessionId = quint64(id);
    // The ids are raised by one again, so feeling 0 becomes feelingId 1 and surface 4 becomes
    // surfaceId 5. avgHeartRate and maxCadence go out as the texts pulseAvg and cadenceMax. The
    // temperature stays a number, and extendedData is sent as given.
    full.feeling = 0;
    full.surface = 4;
    full.note = QStringLiteral("park");
    full.avgHeartRate = 120;
    full.maxCadence = 88;
    full.temperature = -2.0;
    full.extendedData = {{QStringLiteral("shoe"), QStringLiteral("blue")}};
    QVariantMap fullBody = bareBody;
    fullBody.insert(QStringLiteral("oldSessionId"), QString::number(id));
    fullBody.insert(QStringLiteral("additionalInfoData"), QVariantMap{{QStringLiteral("feelingId"), 1},
                                                                       {QStringLiteral("surfaceId"), 5},
                                                                       {QStringLiteral("notes"), QStringLiteral("park")},
                                                                       {QStringLiteral("pulseAvg"), QStringLiteral("120")},
                                                                       {QStringLiteral("cadenceMax"), QStringLiteral("88")},
                                                                       {QStringLiteral("temperature"), -2.0}});
    fullBody.insert(QStringLiteral("extendedData"), full.extendedData);
    // The date argument becomes gamification.lastUpdatedAt as a millisecond text.
    fullBody.insert(QStringLiteral("gamification"), QVariantMap{{QStringLiteral("lastUpdatedAt"), QStringLiteral("1690000000123")}});
    // Clearing the requests makes requests().last() the second upload.
    server.clearRequests();
    const Outcome second = upload(full, ms(1690000000123));
    ASSERT_EQ(second.events, QStringList{QStringLiteral("success")});
    EXPECT_EQ(server.requests().last().json(), fullBody);
    EXPECT_EQ(second.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId(), id);
    // The server's achievement changes stay in the reply for the achievement module.
    EXPECT_TRUE(second.success->dictionary().contains(QStringLiteral("gamification")));
    // The server keeps the note it was sent, which shows the update reached the stored session.
    EXPECT_EQ(stored(id).value(QStringLiteral("additionalInfoData")).toMap().value(QStringLiteral("notes")), QStringLiteral("park"));
}

TEST_F(SessionRequests, AnUploadReplyWithoutTheSessionsIdIsAnError)
{
    // An id is accepted as a number or as digits, even beyond 32 bits and with status 201. A reply
    // that is missing the id, has a null id, one out of range, or a negative one, and a 500 reply
    // all end in the error block.
    const struct {
        const char *name;
        TestServerReply reply;
        QStringList events;
        qint64 id;
    } cases[] = {
        {"number", TestServerReply::json(200, {{QStringLiteral("runSessionId"), 5000000000LL}}), {QStringLiteral("success")}, 5000000000LL},
        {"text", TestServerReply::json(201, {{QStringLiteral("runSessionId"), QStringLiteral("77")}}), {QStringLiteral("success")}, 77},
        {"missing", TestServerReply::json(200, {{QStringLiteral("ok"), true}}), {QStringLiteral("error")}, 0},
        {"null", TestServerReply::raw(200, "{\"runSessionId\": null}", "application/json"), {QStringLiteral("error")}, 0},
        // Out of range is no id (it would saturate into the largest one).
        {"text beyond 64 bits", TestServerReply::raw(200, "{\"runSessionId\": \"99999999999999999999\"}", "application/json"),
         {QStringLiteral("error")}, 0},
        {"number beyond 64 bits", TestServerReply::raw(200, "{\"runSessionId\": 1e30}", "application/json"), {QStringLiteral("error")}, 0},
        {"negative", TestServerReply::raw(200, "{\"runSessionId\": -5}", "application/json"), {QStringLiteral("error")}, 0},
        {"server error", TestServerReply::json(500, {}), {QStringLiteral("error")}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(QStringLiteral("POST"), QStringLiteral("/runsessions/v2/upload"), c.reply);
        const Outcome outcome = upload(recordedSession());
        EXPECT_EQ(outcome.events, c.events);
        // An id of 0 marks the rows that must end in an error.
        if (c.id)
            EXPECT_EQ(outcome.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId(), c.id);
        else
            ASSERT_TRUE(outcome.error);
    }
}

TEST(KDNUploadSessionSuccessResponse, ReadsTheSessionsIdOnlyWhereTheReplyHasOne)
{
    // The id is read as the reply is checked: a whole number from 1 to 2^63 - 1, never the leading
    // part of a text, a cut fraction or a saturated number.
    const struct {
        const char *name;
        QVariant value;
        qint64 id;
    } cases[] = {
        {"number", 5000000000LL, 5000000000LL},
        {"digits", QStringLiteral("77"), 77},
        {"digits then letters", QStringLiteral("12abc"), 0},
        {"fraction", 12.5, 0},
        {"negative", -5, 0},
        {"text beyond 64 bits", QStringLiteral("99999999999999999999"), 0},
        {"flag", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap reply{{QStringLiteral("runSessionId"), c.value}};
        // The constructor still builds a response and reads the id as 0 when the value is not
        // accepted; fromReply returns null in that case instead.
        EXPECT_EQ(KDNUploadSessionSuccessResponse(200, reply).globalSessionId(), c.id);
        EXPECT_EQ(KDNUploadSessionSuccessResponse::fromReply(200, reply) != nullptr, c.id != 0);
    }
}

TEST_F(SessionRequests, DetailsAskForTheKindsNamedByTheOptionBits)
{
    const qint64 id = uploadedSessionId();
    // Each trace option adds an object like this under its own include key.
    const QVariantMap include{{QStringLiteral("include"), QStringLiteral("true")}, {QStringLiteral("version"), QStringLiteral("1")}};
    using D = KDServerRequestSessionDetails;
    const struct {
        int options;
        QVariantMap body;
    } cases[] = {
        {0, {}},
        {1, {}},
        {D::IncludeGPS, {{QStringLiteral("includeGpsTrace"), include}}},
        {D::IncludeHeartRate, {{QStringLiteral("includeHeartRateTrace"), include}, {QStringLiteral("includeHeartRateZones"), QStringLiteral("true")}}},
        {D::IncludeCadence | D::IncludeSpeed | D::IncludeSteps,
         {{QStringLiteral("includeCadenceTrace"), include}, {QStringLiteral("includeSpeedTrace"), include}, {QStringLiteral("includeStepTrace"), include}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        server.clearRequests();
        const Outcome outcome = load(id, c.options);
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        const TestServerRequest request = server.requests().last();
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        // The session id is part of the path, not of the body.
        EXPECT_EQ(request.path, QStringLiteral("/runsessions/v2/%1/details").arg(id));
        EXPECT_EQ(request.json(), c.body);
    }
    // An unknown session: the server's 404 reaches the error block.
    const Outcome missing = load(id + 1000, D::IncludeGPS);
    ASSERT_EQ(missing.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(missing.error->httpStatusCode(), 404);
}

TEST_F(SessionRequests, ARecordedSessionComesBackFromTheServer)
{
    const KDNetworkSession sent = recordedSession();
    const Outcome uploaded = upload(sent);
    ASSERT_EQ(uploaded.events, QStringList{QStringLiteral("success")});
    const qint64 id = uploaded.successAs<KDNUploadSessionSuccessResponse>()->globalSessionId();

    using D = KDServerRequestSessionDetails;
    const Outcome loaded = load(id, D::IncludeGPS | D::IncludeHeartRate | D::IncludeCadence | D::IncludeSpeed | D::IncludeSteps);
    ASSERT_EQ(loaded.events, QStringList{QStringLiteral("success")});
    const KDNetworkSession s = loaded.successAs<KDNLoadSessionSuccessResponse>()->session();
    EXPECT_EQ(s.globalSessionId, quint64(id));
    EXPECT_FALSE(s.manuallyEntered);
    // updatedOnServerAt is set by the server, since the sent session had none.
    EXPECT_GT(s.updatedOnServerAt, 0);
    EXPECT_EQ(s.startUnixTimestamp, sent.startUnixTimestamp);
    EXPECT_EQ(s.endUnixTimestamp, sent.endUnixTimestamp);
    EXPECT_EQ(s.duration, sent.duration);
    // The distance comes back as 1001, the rounded value that was sent.
    EXPECT_EQ(s.distance, 1001.0f);
    EXPECT_EQ(s.sportType, sent.sportType);
    EXPECT_EQ(s.upwardInMeter, 12);
    EXPECT_EQ(s.downwardInMeter, 9);
    EXPECT_EQ(s.weather, sent.weather);
    EXPECT_EQ(s.feeling, sent.feeling);
    // The recorded session never sets surface, so it comes back as -1.
    EXPECT_EQ(s.surface, -1);
    EXPECT_EQ(s.note, sent.note);
    EXPECT_EQ(s.temperature, sent.temperature);
    EXPECT_EQ(s.avgHeartRate, 128);
    EXPECT_EQ(s.maxHeartRate, 171);
    EXPECT_EQ(s.avgCadence, 82);
    EXPECT_EQ(s.maxCadence, 95);
    EXPECT_FLOAT_EQ(s.maxSpeed, 5.0f);
    EXPECT_EQ(s.avgSpeed, 0.0f); // not read
    EXPECT_EQ(s.heartRateZoneBegin, 100);
    EXPECT_EQ(s.heartRateZone12, 120);
    EXPECT_EQ(s.heartRateZone45, 180);
    EXPECT_EQ(s.heartRateZoneEnd, 200);
    EXPECT_EQ(s.cadenceZoneBegin, 60);
    EXPECT_EQ(s.cadenceZone34, 90);
    EXPECT_EQ(s.cadenceZoneEnd, 100);
    EXPECT_EQ(s.heartRateSensorHardwareInfo, sent.heartRateSensorHardwareInfo);
    EXPECT_EQ(s.strideSensorHardwareInfo, sent.strideSensorHardwareInfo);
    EXPECT_EQ(s.cadenceSensorHardwareInfo, sent.cadenceSensorHardwareInfo);
    EXPECT_EQ(s.speedSensorHardwareInfo, sent.speedSensorHardwareInfo);
    ASSERT_EQ(s.locationArray.size(), 2);
    EXPECT_EQ(s.locationArray[0].longitude, sent.locationArray[0].longitude);
    EXPECT_EQ(s.heartRateArray.size(), 2);
    EXPECT_EQ(s.heartRateArray[1].heartRate, 130);
    EXPECT_EQ(s.heartRateArray[1].timestamp, sent.heartRateArray[1].timestamp);
    EXPECT_EQ(s.cadenceArray.size(), 1);
    EXPECT_EQ(s.speedArray.size(), 1);
    // The step and elevation traces and the step figures are not read back.
    EXPECT_TRUE(s.stepArray.isEmpty());
    // These stay empty even though the steps option was requested above.
    EXPECT_TRUE(s.elevationArray.isEmpty());
    EXPECT_EQ(s.stepCount, 0);

    // Without the trace options the traces stay on the server.
    const Outcome summary = load(id, 0);
    ASSERT_EQ(summary.events, QStringList{QStringLiteral("success")});
    const KDNetworkSession bare = summary.successAs<KDNLoadSessionSuccessResponse>()->session();
    // No traces were asked for, so the arrays are empty.
    EXPECT_TRUE(bare.locationArray.isEmpty());
    EXPECT_TRUE(bare.heartRateArray.isEmpty());
    // The zone limits come only with the heart-rate trace option, while the average comes back in
    // every case.
    EXPECT_EQ(bare.heartRateZoneEnd, 0);
    EXPECT_EQ(bare.avgHeartRate, 128);
}

TEST_F(SessionRequests, ALoadedSessionReadsWhatIsThereAndSkipsWhatIsBroken)
{
    // Builds four zones with limits of 100–119, 120–139, 140–159 and 160–179, all as texts.
    QVariantList fourZones;
    for (int i = 0; i < 4; ++i)
        fourZones.append(QVariantMap{{QStringLiteral("min"), QString::number(100 + 20 * i)}, {QStringLiteral("max"), QString::number(119 + 20 * i)}});
    const qint64 id = 4242;
    // The id is a text, and most figures are texts or numbers mixed. The GPS trace is not base64,
    // and there is no sensor and no maximum heart rate, so each broken or missing part must be
    // skipped without failing the load.
    const QVariantMap record{
         {QStringLiteral("id"), QString::number(id)},
         {QStringLiteral("startTime"), QStringLiteral("1700000000000")},
         {QStringLiteral("updatedAt"), 1700000099000LL},
         {QStringLiteral("manual"), true},
         {QStringLiteral("wheelCircumference"), 250},
         {QStringLiteral("distance"), QStringLiteral("1234")},
         {QStringLiteral("additionalInfoData"), QVariantMap{{QStringLiteral("surfaceId"), 1}, {QStringLiteral("temperature"), QStringLiteral("21.5")}}},
         {QStringLiteral("gpsData"), QVariantMap{{QStringLiteral("trace"), QStringLiteral("not*base64")}}},
         {QStringLiteral("heartRateData"), QVariantMap{{QStringLiteral("trace"), QStringLiteral("AAAAAQ==")}, // count 1, no record
                                                       {QStringLiteral("zones"), fourZones},
                                                       {QStringLiteral("avg"), 99}}},
         {QStringLiteral("cadenceData"), QVariantMap{{QStringLiteral("zones"), fourZones}}},
         {QStringLiteral("speedData"), QVariantMap{{QStringLiteral("max"), QStringLiteral("36")}, {QStringLiteral("avg"), 18}}}};
    const QString details = QStringLiteral("/runsessions/v2/%1/details").arg(id);
    server.enqueue(QStringLiteral("POST"), details, TestServerReply::json(200, {{QStringLiteral("runSessions"), record}}));
    const Outcome outcome = load(id, KDServerRequestSessionDetails::IncludeGPS | KDServerRequestSessionDetails::IncludeHeartRate);
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
    const KDNetworkSession s = outcome.successAs<KDNLoadSessionSuccessResponse>()->session();
    EXPECT_EQ(s.globalSessionId, quint64(id));
    EXPECT_EQ(s.startUnixTimestamp, 1700000000000);
    EXPECT_EQ(s.updatedOnServerAt, 1700000099000);
    EXPECT_TRUE(s.manuallyEntered);
    // The stored 250 reads back as 2.
    EXPECT_EQ(s.wheelCircumference, 2);
    EXPECT_EQ(s.distance, 1234.0f);
    // surfaceId 1 reads as surface 0, the reverse of the upload's plus one. The temperature is
    // read from the text "21.5".
    EXPECT_EQ(s.surface, 0);
    EXPECT_EQ(s.feeling, -1);
    EXPECT_EQ(s.temperature, 21.5);
    EXPECT_FALSE(s.note);
    // An undecodable trace leaves the array empty instead of failing the load.
    EXPECT_TRUE(s.locationArray.isEmpty());
    EXPECT_TRUE(s.heartRateArray.isEmpty());
    EXPECT_EQ(s.avgHeartRate, 99);
    // A missing maximum reads as -1, the same mark the upload uses for a missing figure.
    EXPECT_EQ(s.maxHeartRate, -1);
    // Four heart-rate zones are too few: every limit stays 0. Four cadence zones are enough.
    EXPECT_EQ(s.heartRateZoneBegin, 0);
    EXPECT_EQ(s.heartRateZone45, 0);
    EXPECT_EQ(s.heartRateZoneEnd, 0);
    // The cadence limits come from the four zones: Begin 100 is the first min, Zone34 160 is the
    // fourth min, and End 179 is the fourth max.
    EXPECT_EQ(s.cadenceZoneBegin, 100);
    EXPECT_EQ(s.cadenceZone34, 160);
    EXPECT_EQ(s.cadenceZoneEnd, 179);
    // Speed is read back from km/h to m/s, so 36 gives 10. The average is not read.
    EXPECT_FLOAT_EQ(s.maxSpeed, 10.0f);
    EXPECT_EQ(s.avgSpeed, 0.0f);
    // The record has no sensor, so the optional stays unset.
    EXPECT_FALSE(s.heartRateSensorHardwareInfo);

    // A reply without the session is an error; so is one whose id is not a positive 64-bit number.
    server.enqueue(QStringLiteral("POST"), details, TestServerReply::json(200, {{QStringLiteral("runSession"), record}}));
    // The session sits under "runSession" instead of "runSessions", so the reply holds no session
    // and fails.
    EXPECT_EQ(load(id, 0).events, QStringList{QStringLiteral("error")});
    // The ids tried are a negative one, a text beyond 64 bits, 1e30 and an invalid QVariant, and
    // each must fail the whole load.
    for (const QVariant &badId : {QVariant(-4242), QVariant(QStringLiteral("99999999999999999999")), QVariant(1e30), QVariant()}) {
        SCOPED_TRACE(badId.toString().toStdString());
        QVariantMap broken = record;
        broken.insert(QStringLiteral("id"), badId);
        server.enqueue(QStringLiteral("POST"), details, TestServerReply::json(200, {{QStringLiteral("runSessions"), broken}}));
        EXPECT_EQ(load(id, 0).events, QStringList{QStringLiteral("error")});
    }
}
