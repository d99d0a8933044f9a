// What one try sends: URL and version query, the application signature, the device headers.
#include "network/EngineFixture.h"

#include "platform/DeviceProfile.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"

// Checks getAppAuthToken against SHA-1 answers computed outside the code, once for an ASCII secret
// and once for a UTF-8 secret with accented letters, so the secret must be hashed as UTF-8 bytes
// and not as Latin-1 or UTF-16.
TEST(KDServerOperationToken, IsTheSha1OfKeySecretAndDateBetweenDoubleHyphens)
{
    // Known answers computed outside the code, from the UTF-8 text between the quotes:
    //   printf '%s' '--net.pulsory.app--0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01--2026.01.15 12:00:00--' | sha1sum
    //   printf '%s' '--net.pulsory.app--sécret-ü--2026.01.15 12:00:00--' | sha1sum
    const QString key = QStringLiteral("net.pulsory.app");
    const QString date = QStringLiteral("2026.01.15 12:00:00");
    // Each case pairs a secret with its expected 40-hex-digit token; the name is passed to
    // SCOPED_TRACE so a failure reports which secret broke.
    const struct {
        const char *name;
        QString secret;
        QString token;
    } cases[] = {
        {"letters and digits", QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01"),
         QStringLiteral("a57d164247dae6714ca78e1456925a8c150b5e62")},
        {"accented letters, as UTF-8", QString::fromUtf8("s\xc3\xa9" "cret-\xc3\xbc"), QStringLiteral("57a521a66834069750c12cce2d651fc69ed8b7b6")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString token = KDServerOperation::getAppAuthToken(key, c.secret, date);
        EXPECT_EQ(token, c.token);
        // Changing one character of the key, the secret or the date, here a single second later,
        // must change the token, so all three inputs feed the digest.
        EXPECT_NE(KDServerOperation::getAppAuthToken(key + QLatin1Char('x'), c.secret, date), token);
        EXPECT_NE(KDServerOperation::getAppAuthToken(key, c.secret + QLatin1Char('x'), date), token);
        EXPECT_NE(KDServerOperation::getAppAuthToken(key, c.secret, QStringLiteral("2026.01.15 12:00:01")), token);
    }
}

// Saves the current DeviceProfile on construction and puts it back on destruction, so one case's
// profile edits reach neither the next case nor later tests.
class DeviceProfileScope {
public:
    explicit DeviceProfileScope(const DeviceProfile &profile) : m_previous(DeviceProfile::current())
    {
        DeviceProfile::setCurrent(profile);
    }
    ~DeviceProfileScope() { DeviceProfile::setCurrent(m_previous); }

private:
    // Copy of the profile that was current before the scope began, restored by the destructor.
    DeviceProfile m_previous;
};

TEST_F(EngineFixture, EveryTryIsSignedAndCarriesTheDeviceHeaders)
{
    // The clock is pinned to 12:00:05, so the x-date header and the token derived from it are
    // fixed and can be compared with the precomputed hash below.
    FakeClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0, 5)));
    ScopedClock clockScope(clock);
    environment.defaults().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("de")});

    struct Case {
        const char *name;
        double scale;
        QString carrier;
        QString customization;
        QByteArray pixels;
        QByteArray carrierHeader;
    };
    // The expected pixel headers match a 320x480 base multiplied by the scale: 2.0 gives 640x960
    // and 1.0 gives 320x480. The carrier header is expected only when a carrier name is set.
    const Case cases[] = {
        {"phone with carrier", 2.0, QStringLiteral("Swisscom"), QStringLiteral("brand-7"), "640x960", "Swisscom;MCC=228;MNC=(null)"},
        {"desktop", 1.0, QString(), QString(), "320x480", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceProfile profile = DeviceProfile::current();
        profile.machineIdentifier = QStringLiteral("x86_64");
        profile.systemName = QStringLiteral("Debian");
        profile.systemVersion = QStringLiteral("12");
        profile.screenScale = c.scale;
        profile.locale = QLocale(QLocale::German, QLocale::Switzerland);
        profile.carrierName = c.carrier;
        // The MCC is set only when there is a carrier. The MNC stays empty, which the expected
        // header renders as "(null)".
        profile.mobileCountryCode = c.carrier.isEmpty() ? QString() : QStringLiteral("228");
        profile.mobileNetworkCode = QString();
        // Declared inside the loop, so the previous profile is restored at the end of each case.
        DeviceProfileScope profileScope(profile);
        // An empty customization stores an invalid QVariant so the value left by the first case is
        // cleared, and the desktop case expects an empty header.
        environment.defaults().setValue(QStringLiteral("X-Customization-Token"),
                                        c.customization.isEmpty() ? QVariant() : QVariant(c.customization));
        // Clearing the list makes first() return this case's request and not one left over from an
        // earlier case.
        server.clearRequests();

        Outcome outcome;
        add(outcome, QStringLiteral("/ping"), QStringLiteral("POST"), QVariantMap{{QStringLiteral("a"), 1}});
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
        const TestServerRequest request = server.requests().first();
        // The relative path "/ping" is placed under the service prefix, and the version query is
        // added as the first parameter.
        EXPECT_EQ(request.target, QStringLiteral("/webapps/services/ping?version=1"));
        EXPECT_EQ(request.header("x-app-key"), TestServer::kAppKey.toUtf8());
        EXPECT_EQ(request.header("x-app-version"), TestServer::kAppVersion.toUtf8());
        EXPECT_EQ(request.header("x-date"), QByteArray("2026.01.15 12:00:05"));
        // printf '%s' '--com.pulsory.heartrate--T3stS3cretOfSixtyFourLettersAndDigits0123456789abcdefghijklmnopq--2026.01.15 12:00:05--' | sha1sum
        EXPECT_EQ(request.header("x-auth-token"), QByteArray("f50893c2bb1464e970ea171110c23cdf3c2399f4"));
        EXPECT_EQ(request.header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(request.json().value(QStringLiteral("a")).toInt(), 1);
        EXPECT_EQ(request.header("x-device-vendor"), QByteArray("Apple"));
        EXPECT_EQ(request.header("x-device-name"), QByteArray("x86_64"));
        EXPECT_EQ(request.header("x-device-firmware"), QByteArray("Debian 12"));
        EXPECT_EQ(request.header("x-screen-pixels"), c.pixels);
        EXPECT_EQ(request.header("x-carrier"), c.carrierHeader);
        // With no carrier, the header must be absent, not merely present and empty.
        EXPECT_EQ(request.headers.contains("x-carrier"), !c.carrierHeader.isEmpty());
        EXPECT_EQ(request.header("x-locale"), QByteArray("de-CH"));
        EXPECT_EQ(request.header("x-customization-token"), c.customization.toUtf8());
        EXPECT_FALSE(request.headers.contains("x-device-token"));
        EXPECT_EQ(request.header("accept-encoding"), QByteArray("identity"));
        // The secret itself never leaves the process.
        for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
            EXPECT_FALSE(it.value().contains(TestServer::kAppSecret.toUtf8())) << it.key().constData();
        EXPECT_FALSE(request.body.contains(TestServer::kAppSecret.toUtf8()));
    }
}

// When the path already has a query, the version is joined with '&' and placed after the existing
// parameters.
TEST_F(EngineFixture, APathWithAQueryGetsTheVersionAppended)
{
    Outcome outcome;
    add(outcome, QStringLiteral("/ping?since=5"));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("success")});
    const TestServerRequest request = server.requests().first();
    EXPECT_EQ(request.target, QStringLiteral("/webapps/services/ping?since=5&version=1"));
}

TEST_F(EngineFixture, PlainHttpOnlyWhenTheSettingsAllowIt)
{
    // The operation is built directly, so getNormalURLRequest can be checked without sending
    // anything.
    KDServerOperation operation(QStringLiteral("/ping"), QStringLiteral("GET"), std::nullopt);
    engine->setServerDomain(QStringLiteral("https://api.example.org/webapps/services/"));
    engine->setAllowsPlainHttp(false);
    const std::optional<KDNURLRequest> secure = operation.getNormalURLRequest(*engine);
    ASSERT_TRUE(secure.has_value());
    EXPECT_EQ(secure->url.toString(), QStringLiteral("https://api.example.org/webapps/services/ping?version=1"));
    // The request takes its timeout from the engine's setting.
    EXPECT_EQ(secure->timeoutMilliseconds, engine->requestTimeoutMilliseconds());

    // With the engine pointed at the test server and plain HTTP disallowed, the operation must
    // fail locally with KDNetworkErrorNotConfigured and HTTP status 0, and the server must receive
    // no request.
    server.configure(*engine);
    engine->setAllowsPlainHttp(false);
    Outcome outcome;
    add(outcome);
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_EQ(outcome.events, QStringList{QStringLiteral("error")});
    EXPECT_EQ(outcome.error->httpStatusCode(), 0);
    EXPECT_EQ(outcome.error->error()->code(), KDNetworkErrorNotConfigured);
    EXPECT_EQ(server.requestCount(), 0);
}
