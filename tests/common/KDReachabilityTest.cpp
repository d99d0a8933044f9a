/*
 * Tests KDReachability, which turns flag words from a KDReachabilitySource into a network status
 * and posts kNetworkReachabilityChangedNotification while it watches for changes. A fake source
 * sets flags directly, KDHostNameReachabilitySource pairs a resolved address with a route watcher,
 * and KDRouteTableReachabilitySource reads route tables and interface folders placed in a
 * temporary directory. InternetReachabilityModule wraps one KDReachability and posts its own
 * reachable or not-reachable notification on each evaluation. The tests move from the flag rules
 * through factories and notifications to file-driven route decisions.
 */
#include "common/InternetReachabilityModule.h"
#include "common/KDHostNameReachabilitySource.h"
#include "common/KDReachability.h"
#include "common/KDRouteTableReachabilitySource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/Wait.h"

#include <gtest/gtest.h>

namespace {

using S = KDReachabilitySource;

// A source whose flags a test sets; `change` plays a change of the network.
class FakeReachabilitySource : public KDReachabilitySource {
public:
    // An empty optional models a source whose flags cannot be read.
    explicit FakeReachabilitySource(std::optional<quint32> flags) : m_flags(flags) {}
    std::optional<quint32> flags() const override { return m_flags; }
    // startWatching keeps the callback for change to call, and stopWatching drops it, which
    // watched() then reports.
    bool startWatching(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        return true;
    }
    void stopWatching() override { m_changed = nullptr; }

    // The flags are updated before the callback runs, so a listener reading the status inside it
    // sees the new value.
    void change(std::optional<quint32> flags)
    {
        m_flags = flags;
        if (m_changed)
            m_changed();
    }
    bool watched() const { return bool(m_changed); }

private:
    std::optional<quint32> m_flags;
    std::function<void()> m_changed;
};

} // namespace

TEST(KDReachability, StatusFromFlags)
{
    // The rules the rows show: nothing is reachable without kFlagReachable, and kFlagIsWWAN means
    // WWAN even when a connection is required. Otherwise a required connection counts only if it
    // starts on traffic or on demand and needs no intervention. Local Wi-Fi also needs
    // kFlagIsDirect.
    const struct {
        quint32 flags;
        KDNetworkStatus network;
        KDNetworkStatus localWiFi;
    } cases[] = {
        {0, NotReachable, NotReachable},
        {S::kFlagIsWWAN | S::kFlagIsDirect, NotReachable, NotReachable}, // nothing counts without reachable
        {S::kFlagReachable, ReachableViaWiFi, NotReachable},
        {S::kFlagReachable | S::kFlagIsWWAN, ReachableViaWWAN, NotReachable},
        {S::kFlagReachable | S::kFlagIsWWAN | S::kFlagConnectionRequired, ReachableViaWWAN, NotReachable},
        {S::kFlagReachable | S::kFlagIsDirect, ReachableViaWiFi, ReachableViaWiFi},
        {S::kFlagReachable | S::kFlagConnectionRequired, NotReachable, NotReachable},
        {S::kFlagReachable | S::kFlagConnectionRequired | S::kFlagConnectionOnTraffic, ReachableViaWiFi, NotReachable},
        {S::kFlagReachable | S::kFlagConnectionRequired | S::kFlagConnectionOnDemand, ReachableViaWiFi, NotReachable},
        {S::kFlagReachable | S::kFlagConnectionRequired | S::kFlagConnectionOnTraffic | S::kFlagInterventionRequired,
         NotReachable, NotReachable},
        {S::kFlagReachable | S::kFlagInterventionRequired, ReachableViaWiFi, NotReachable},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KDReachability::networkStatusForFlags(c.flags), c.network) << std::hex << c.flags;
        EXPECT_EQ(KDReachability::localWiFiStatusForFlags(c.flags), c.localWiFi) << std::hex << c.flags;
    }

    // The wrapper applies the rule of its kind; unreadable flags are "not reachable".
    KDReachability route(std::make_unique<FakeReachabilitySource>(S::kFlagReachable | S::kFlagConnectionRequired), false);
    EXPECT_EQ(route.currentReachabilityStatus(), NotReachable);
    EXPECT_TRUE(route.connectionRequired());
    KDReachability link(std::make_unique<FakeReachabilitySource>(S::kFlagReachable | S::kFlagIsDirect), true);
    EXPECT_EQ(link.currentReachabilityStatus(), ReachableViaWiFi);
    // Unreadable flags give not reachable and no required connection.
    KDReachability unreadable(std::make_unique<FakeReachabilitySource>(std::nullopt), false);
    EXPECT_EQ(unreadable.currentReachabilityStatus(), NotReachable);
    EXPECT_FALSE(unreadable.connectionRequired());
}

TEST(KDReachability, Factories)
{
    // An empty host name or a null address gives no wrapper at all.
    EXPECT_EQ(KDReachability::reachabilityWithHostName(""), nullptr);
    EXPECT_EQ(KDReachability::reachabilityWithAddress(QHostAddress()), nullptr);
    auto local = KDReachability::reachabilityForLocalWiFi();
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->localWiFiRef());
    auto internet = KDReachability::reachabilityForInternetConnection();
    ASSERT_NE(internet, nullptr);
    EXPECT_FALSE(internet->localWiFiRef());
    // The loopback written as a host name is expected to report reachability via Wi-Fi.
    auto loopback = KDReachability::reachabilityWithHostName("127.0.0.1");
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->currentReachabilityStatus(), ReachableViaWiFi);
}

TEST(KDReachability, AHostNameIsReachableOnlyOnceItResolvesToAnAddressWithARoute)
{
    // A resolver that answers when the test says so, and a general route that is up.
    std::vector<KDHostNameReachabilitySource::Answer> pending;
    // The fake resolver checks the name and parks each answer callback in pending, so the test
    // decides when each resolution finishes and with which addresses.
    auto resolver = [&](const QString &name, KDHostNameReachabilitySource::Answer answer) {
        EXPECT_EQ(name, QStringLiteral("no-such-host.invalid"));
        pending.push_back(std::move(answer));
    };
    auto watcher = std::make_unique<FakeReachabilitySource>(S::kFlagReachable);
    FakeReachabilitySource *routes = watcher.get();
    // The route watcher is handed over, while routes keeps a raw pointer to drive its changes; the
    // third argument stays null.
    auto host = std::make_unique<KDReachability>(
        std::make_unique<KDHostNameReachabilitySource>(QStringLiteral("no-such-host.invalid"), resolver, nullptr, std::move(watcher)),
        false);
    std::vector<KDNetworkStatus> seen;
    // The observer filters on host.get() as sender and reads the status from the wrapper carried
    // in the notification's object.
    auto token = NotificationCenter::defaultCenter().addObserver(
        KDReachability::kNetworkReachabilityChangedNotification, host.get(),
        [&](const Notification &n) { seen.push_back(n.object.value<KDReachability *>()->currentReachabilityStatus()); });

    // Construction already asks the resolver once, and until it answers the status is not
    // reachable.
    ASSERT_EQ(pending.size(), 1u); // resolving from the start
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
    ASSERT_TRUE(host->startNotifer());
    // Watching starts before the answer, so the empty answer posts one notification.
    pending[0]({}); // the name does not resolve
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
    EXPECT_EQ(seen, std::vector<KDNetworkStatus>{NotReachable});

    // A change of the routes resolves the name again; now it has the loopback address.
    routes->change(S::kFlagReachable);
    ASSERT_EQ(pending.size(), 2u);
    pending[1]({QHostAddress(QHostAddress::LocalHost)});
    EXPECT_EQ(host->currentReachabilityStatus(), ReachableViaWiFi);
    EXPECT_EQ(seen.back(), ReachableViaWiFi);

    // An answer that arrives after the wrapper is gone is dropped.
    routes->change(S::kFlagReachable);
    ASSERT_EQ(pending.size(), 3u);
    const size_t posted = seen.size();
    // The wrapper is destroyed while the third resolution is pending, and delivering that answer
    // afterwards must leave the posted count unchanged.
    host.reset();
    pending[2]({QHostAddress(QHostAddress::LocalHost)});
    EXPECT_EQ(seen.size(), posted);
}

TEST(KDReachability, AHostNameResolvesThroughTheSystem)
{
    // The system's resolver answers an address written as a name by itself: no query leaves the
    // machine and no hosts file or name service is asked. Its route is the loopback's.
    auto source = std::make_unique<KDHostNameReachabilitySource>(QStringLiteral("127.0.0.1"));
    KDHostNameReachabilitySource *resolving = source.get();
    KDReachability host(std::move(source), false);
    // The system resolver answers later, so the test polls resolved() for up to 10000 milliseconds
    // before reading the status.
    ASSERT_TRUE(waitUntil([&] { return resolving->resolved(); }, 10000));
    EXPECT_EQ(host.currentReachabilityStatus(), ReachableViaWiFi);
}

TEST(KDReachability, ChangesPostTheNotificationWithTheWrapper)
{
    auto source = std::make_unique<FakeReachabilitySource>(0u);
    FakeReachabilitySource *fake = source.get();
    KDReachability reachability(std::move(source), false);
    std::vector<KDNetworkStatus> seen;
    auto token = NotificationCenter::defaultCenter().addObserver(
        KDReachability::kNetworkReachabilityChangedNotification, &reachability, [&](const Notification &n) {
            ASSERT_EQ(n.object.value<KDReachability *>(), &reachability);
            seen.push_back(n.object.value<KDReachability *>()->currentReachabilityStatus());
        });
    // Before startNotifer the fake holds no callback, so this change posts nothing.
    fake->change(S::kFlagReachable); // not started: nothing posted
    ASSERT_TRUE(reachability.startNotifer());
    fake->change(S::kFlagReachable | S::kFlagIsWWAN);
    fake->change(0u);
    // After stopNotifer the fake holds no callback, so the last change reaches nobody.
    reachability.stopNotifer();
    EXPECT_FALSE(fake->watched());
    fake->change(S::kFlagReachable);
    // Only the two changes made while watching were recorded.
    EXPECT_EQ(seen, (std::vector<KDNetworkStatus>{ReachableViaWWAN, NotReachable}));
}

class RouteTableTest : public ::testing::Test {
protected:
    // Each test gets its own temporary tree. The IPv6 table starts empty, so only the IPv4 table
    // matters until a test writes one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_locations.ipv4RouteTable = m_dir.filePath("route");
        m_locations.ipv6RouteTable = m_dir.filePath("ipv6_route");
        m_locations.interfaces = m_dir.filePath("net");
        write("ipv6_route", "");
    }

    void write(const QString &name, const QByteArray &content)
    {
        QFileInfo info(m_dir.filePath(name));
        QDir().mkpath(info.path());
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // An interface is a folder with operstate, type and uevent files, plus a wireless subfolder
    // for Wi-Fi; "lo" gets a different type value from the others.
    void addInterface(const QString &name, const QByteArray &state, const QByteArray &uevent = "",
                      bool wireless = false)
    {
        write("net/" + name + "/operstate", state + "\n");
        write("net/" + name + "/type", name == "lo" ? "772\n" : "1\n");
        write("net/" + name + "/uevent", uevent);
        if (wireless)
            QDir().mkpath(m_dir.filePath("net/" + name + "/wireless"));
    }
    // A fresh source is built on every call, so each check reads the files as they are at that
    // moment.
    std::optional<quint32> flags(KDRouteTableReachabilitySource::Target target, QHostAddress address = QHostAddress())
    {
        return KDRouteTableReachabilitySource(target, address, m_locations).flags();
    }

    // The column header that starts every IPv4 table written here.
    static constexpr const char *kHeader =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    QTemporaryDir m_dir;
    KDRouteTableReachabilitySource::Locations m_locations;
};

TEST_F(RouteTableTest, InternetRouteAndLocalLink)
{
    using T = KDRouteTableReachabilitySource::Target;
    addInterface("lo", "unknown");
    addInterface("wlan0", "up", "DEVTYPE=wlan\n", true);
    addInterface("eth0", "down");
    addInterface("wwan0", "up", "DEVTYPE=wwan\n");
    // Addresses are the network-order bytes printed as a native (little-endian) integer.
    write("route", QByteArray(kHeader)
                       + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"   // default via 192.168.1.1
                       + "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"   // 192.168.1.0/24
                       + "wwan0\t00000000\t0100000A\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"   // default via 10.0.0.1
                       + "wwan0\t0000000A\t00000000\t0001\t0\t0\t700\t000000FF\t0\t0\t0\n"); // 10.0.0.0/8
    // Both interfaces are up with default routes, and wlan0's metric 600 beats wwan0's 700, so the
    // Internet answer carries no WWAN flag.
    EXPECT_EQ(flags(T::Internet), S::kFlagReachable);                    // lowest metric: Wi-Fi
    EXPECT_EQ(flags(T::LocalLink), S::kFlagReachable | S::kFlagIsDirect);
    EXPECT_EQ(flags(T::Address, QHostAddress("192.168.1.20")), S::kFlagReachable | S::kFlagIsDirect);
    EXPECT_EQ(flags(T::Address, QHostAddress("10.1.2.3")), S::kFlagReachable | S::kFlagIsDirect | S::kFlagIsWWAN);
    EXPECT_EQ(flags(T::Address, QHostAddress("8.8.8.8")), S::kFlagReachable); // via the default route's gateway

    // Wi-Fi goes down: only the mobile network is left; it is no local link.
    addInterface("wlan0", "down");
    // With wlan0 down, only wwan0's default remains, so the flag gains kFlagIsWWAN. wwan0 gives no
    // local link, so that answer is 0, and the wrapper reports ReachableViaWWAN.
    EXPECT_EQ(flags(T::Internet), S::kFlagReachable | S::kFlagIsWWAN);
    EXPECT_EQ(flags(T::LocalLink), 0u);
    KDReachability internet(std::make_unique<KDRouteTableReachabilitySource>(T::Internet, QHostAddress(), m_locations), false);
    EXPECT_EQ(internet.currentReachabilityStatus(), ReachableViaWWAN);
}

TEST_F(RouteTableTest, EthernetCountsAsWiFiAndNoRouteIsNotReachable)
{
    using T = KDRouteTableReachabilitySource::Target;
    addInterface("eth0", "up");
    // eth0 is up with a subnet route but no default route.
    write("route", QByteArray(kHeader) + "eth0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n");
    EXPECT_EQ(flags(T::Internet), 0u); // a local network without a default route
    // An up wired interface with a subnet route still counts as a local link.
    EXPECT_EQ(flags(T::LocalLink), S::kFlagReachable | S::kFlagIsDirect);

    // A default route via eth0 makes the Internet reachable, and since eth0 carries no WWAN flag
    // the status is Wi-Fi.
    write("route", QByteArray(kHeader) + "eth0\t00000000\t010011AC\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                       + "eth0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n");
    KDReachability internet(std::make_unique<KDRouteTableReachabilitySource>(T::Internet, QHostAddress(), m_locations), false);
    EXPECT_EQ(internet.currentReachabilityStatus(), ReachableViaWiFi);

    // An IPv6-only default route counts too; the kernel's rejecting default on "lo" does not.
    write("route", QByteArray(kHeader));
    write("ipv6_route",
          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
          "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n");
    EXPECT_EQ(flags(T::Internet), 0u);
    // With the IPv4 table reduced to its header, an IPv6 default route on eth0 alone gives
    // kFlagReachable.
    write("ipv6_route",
          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
          "fe800000000000000000000000000001 00000400 00000001 00000000 00450003     eth0\n");
    EXPECT_EQ(flags(T::Internet), S::kFlagReachable);

    // Tables that cannot be read: the flags are unknown.
    m_locations.ipv4RouteTable = m_dir.filePath("absent");
    m_locations.ipv6RouteTable = m_dir.filePath("absent6");
    EXPECT_EQ(flags(T::Internet), std::nullopt);
}

TEST(InternetReachabilityModule, PostsOnEveryEvaluationOfItsOwnWrapper)
{
    // The module's wrapper starts out reachable over WWAN.
    auto source = std::make_unique<FakeReachabilitySource>(S::kFlagReachable | S::kFlagIsWWAN);
    FakeReachabilitySource *fake = source.get();
    auto reach = std::make_unique<KDReachability>(std::move(source), false);

    QStringList posted;
    const void *postedBy = nullptr;
    // name is captured by value, so each handler keeps its own notification name after observe
    // returns. posted records the order of posts and postedBy the sender of the latest.
    auto observe = [&](const QString &name) {
        return NotificationCenter::defaultCenter().addObserver(name, [&, name](const Notification &n) {
            posted << name;
            postedBy = n.sender;
            EXPECT_NE(n.object.value<InternetReachabilityModule *>(), nullptr);
        });
    };
    auto reachableToken = observe(InternetReachabilityModule::kNotifyInternetReachable);
    auto notReachableToken = observe(InternetReachabilityModule::kNotifyInternetNotReachable);

    // The module evaluates at construction: it posts kNotifyInternetReachable with itself as
    // sender and starts watching the wrapper's source.
    InternetReachabilityModule module(std::move(reach));
    EXPECT_TRUE(module.isInternetReachable());
    EXPECT_EQ(postedBy, &module);
    EXPECT_TRUE(fake->watched());

    fake->change(0u);
    EXPECT_FALSE(module.isInternetReachable());
    // testInternetReachability posts even when the answer did not change, giving the second
    // not-reachable entry.
    module.testInternetReachability(); // unchanged, posted again
    // A required connection that starts on demand counts as reachable under the flag rules above.
    fake->change(S::kFlagReachable | S::kFlagConnectionRequired | S::kFlagConnectionOnDemand);
    EXPECT_TRUE(module.isInternetReachable());

    // Another wrapper's change notification is not the module's business.
    KDReachability other(std::make_unique<FakeReachabilitySource>(0u), false);
    // A change notification sent by another wrapper leaves the module's answer unchanged and adds
    // nothing to posted.
    NotificationCenter::defaultCenter().post(KDReachability::kNetworkReachabilityChangedNotification, &other,
                                             QVariant::fromValue(&other));
    EXPECT_TRUE(module.isInternetReachable());

    // Four posts, in order: construction, the change to 0, the explicit test, and the on-demand
    // change.
    EXPECT_EQ(posted, (QStringList{"kNotifyInternetReachable", "kNotifyInternetNotReachable",
                                   "kNotifyInternetNotReachable", "kNotifyInternetReachable"}));
}
