/*
 * Builds reachability wrappers for a host name, an address, the general internet route or the
 * local link, each owning the flag source chosen for its target. Status and the
 * connection-required answer are read from that source's current flags on every call; the
 * local-Wi-Fi flag set at construction picks which of the two flag rules applies. `startNotifer`
 * hands the source a callback that posts the change notification with the wrapper as sender and
 * object. The callback captures `this`, so watching must stop before the wrapper goes, which the
 * destructor does.
 */
#include "common/KDReachability.h"

#include "common/KDHostNameReachabilitySource.h"
#include "common/KDNetworkInformationReachabilitySource.h"
#include "common/KDRouteTableReachabilitySource.h"
#include "platform/NotificationCenter.h"

const QString KDReachability::kNetworkReachabilityChangedNotification =
    QStringLiteral("kNetworkReachabilityChangedNotification");

namespace {

// Prefers the network-information source whenever `create` yields one, and otherwise reads the
// kernel routing tables for the same target.
std::unique_ptr<KDReachabilitySource> systemSource(KDRouteTableReachabilitySource::Target target)
{
    if (auto information = KDNetworkInformationReachabilitySource::create(target))
        return information;
    return std::make_unique<KDRouteTableReachabilitySource>(target);
}

} // namespace

std::unique_ptr<KDReachability> KDReachability::reachabilityWithHostName(const QString &hostName)
{
    // A name of only spaces counts as empty, so " " also answers null.
    if (hostName.trimmed().isEmpty())
        return nullptr;
    const QHostAddress address(hostName);
    if (!address.isNull())
        return reachabilityWithAddress(address);
    return std::make_unique<KDReachability>(std::make_unique<KDHostNameReachabilitySource>(hostName.trimmed()), false);
}

std::unique_ptr<KDReachability> KDReachability::reachabilityWithAddress(const QHostAddress &address)
{
    const auto protocol = address.protocol();
    if (protocol != QAbstractSocket::IPv4Protocol && protocol != QAbstractSocket::IPv6Protocol)
        return nullptr;
    // Only the IPv4 any-address is turned into the internet wrapper; any other address, "::"
    // included, gets an address-route source.
    if (address == QHostAddress(QHostAddress::AnyIPv4))
        return reachabilityForInternetConnection();
    return std::make_unique<KDReachability>(
        std::make_unique<KDRouteTableReachabilitySource>(KDRouteTableReachabilitySource::Target::Address, address),
        false);
}

std::unique_ptr<KDReachability> KDReachability::reachabilityForInternetConnection()
{
    return std::make_unique<KDReachability>(systemSource(KDRouteTableReachabilitySource::Target::Internet), false);
}

std::unique_ptr<KDReachability> KDReachability::reachabilityForLocalWiFi()
{
    // Passing true makes status use the local-link rule, which asks for a direct route.
    return std::make_unique<KDReachability>(systemSource(KDRouteTableReachabilitySource::Target::LocalLink), true);
}

KDReachability::KDReachability(std::unique_ptr<KDReachabilitySource> source, bool localWiFi)
    : m_source(std::move(source))
    , m_localWiFi(localWiFi)
{
    Q_ASSERT_X(m_source, "KDReachability", "a reachability needs a source");
}

KDReachability::~KDReachability()
{
    stopNotifer();
}

bool KDReachability::startNotifer()
{
    if (!m_source)
        return false;
    // `m_notifying` records whether watching actually started, so `stopNotifer` only asks a source
    // that is watching to stop.
    m_notifying = m_source->startWatching([this] {
        NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification, this,
                                                 QVariant::fromValue(this));
    });
    return m_notifying;
}

void KDReachability::stopNotifer()
{
    if (m_source && m_notifying)
        m_source->stopWatching();
    // Cleared in every case, so a second call, or the destructor after an explicit stop, does
    // nothing.
    m_notifying = false;
}

KDNetworkStatus KDReachability::currentReachabilityStatus() const
{
    const std::optional<quint32> flags = m_source ? m_source->flags() : std::nullopt;
    if (!flags)
        return NotReachable;
    return m_localWiFi ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool KDReachability::connectionRequired() const
{
    const std::optional<quint32> flags = m_source ? m_source->flags() : std::nullopt;
    return flags && (*flags & KDReachabilitySource::kFlagConnectionRequired);
}

// The WWAN bit wins before connection-required is looked at. Examples: 0x2 gives Wi-Fi; 0x40002
// gives WWAN; 0x2|0x4 gives NotReachable; 0x2|0x4|0x20 gives Wi-Fi, because the connection starts
// on demand; adding 0x10 to that gives NotReachable, because user intervention is required.
KDNetworkStatus KDReachability::networkStatusForFlags(quint32 flags)
{
    using S = KDReachabilitySource;
    if (!(flags & S::kFlagReachable))
        return NotReachable;
    if (flags & S::kFlagIsWWAN)
        return ReachableViaWWAN;
    if (!(flags & S::kFlagConnectionRequired))
        return ReachableViaWiFi;
    if ((flags & (S::kFlagConnectionOnDemand | S::kFlagConnectionOnTraffic)) && !(flags & S::kFlagInterventionRequired))
        return ReachableViaWiFi;
    return NotReachable;
}

KDNetworkStatus KDReachability::localWiFiStatusForFlags(quint32 flags)
{
    using S = KDReachabilitySource;
    // Both bits are needed: 0x20002 gives Wi-Fi, while 0x2 alone, a route through a gateway, gives
    // NotReachable.
    return (flags & S::kFlagReachable) && (flags & S::kFlagIsDirect) ? ReachableViaWiFi : NotReachable;
}
