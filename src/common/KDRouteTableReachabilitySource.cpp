/*
 * Answers reachability flags for a target by reading the IPv4 and IPv6 route tables on every
 * `flags()` call. It keeps the routes that fit the target, drops those whose interface is down or
 * loopback (and, for the local link, mobile), picks the best one, and turns it into reachable,
 * direct and WWAN bits. `startWatching` opens a route netlink socket subscribed to link, route and
 * address changes and stores the flags as a baseline. Each time the socket becomes readable, the
 * pending messages are discarded and the flags recomputed. The callback runs only when the result
 * differs from the previous one.
 */
#include "common/KDRouteTableReachabilitySource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <QtEndian>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Bits of the hexadecimal Flags column in both route tables; routes that lack the up bit, or that
// carry the reject bit, are ignored.
constexpr quint32 kRouteUp = 0x1;      // RTF_UP
constexpr quint32 kRouteGateway = 0x2; // RTF_GATEWAY
constexpr quint32 kRouteReject = 0x200; // RTF_REJECT

bool readLines(const QString &path, QList<QByteArray> &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // procfs files report no size; read until the end, bounded.
    const QByteArray all = file.read(4 * 1024 * 1024);
    // A trailing newline leaves an empty last element; its too-short field list makes the parsers
    // skip it.
    lines = all.split('\n');
    return true;
}

QByteArray ipv4Bytes(quint32 procValue)
{
    // /proc/net/route prints the network-order address as a native integer.
    QByteArray bytes(4, Qt::Uninitialized);
    // The bytes are copied in memory order, which restores network order on the host that printed
    // them: on a little-endian host "0100A8C0" becomes C0 A8 00 01, that is 192.168.0.1.
    std::memcpy(bytes.data(), &procValue, 4);
    return bytes;
}

// Counts leading one bits up to the first zero bit. For example, FF FF FF 00 gives 24, and a mask
// with gaps such as FF 00 FF 00 gives 8.
int prefixLengthOfMask(const QByteArray &mask)
{
    int bits = 0;
    for (char c : mask) {
        for (int b = 7; b >= 0; --b) {
            if (!(static_cast<unsigned char>(c) & (1u << b)))
                return bits;
            ++bits;
        }
    }
    return bits;
}

bool prefixMatches(const QByteArray &address, const QByteArray &network, int prefixLength)
{
    // A length mismatch never matches, so an IPv4 target is only compared with IPv4 routes and an
    // IPv6 target with IPv6 routes.
    if (address.size() != network.size() || prefixLength < 0 || prefixLength > address.size() * 8)
        return false;
    const int wholeBytes = prefixLength / 8;
    if (std::memcmp(address.constData(), network.constData(), static_cast<size_t>(wholeBytes)) != 0)
        return false;
    const int rest = prefixLength % 8;
    if (rest == 0)
        return true;
    // Compares the leftover high bits of the next byte. For prefix 20: bytes 0 and 1 are compared
    // whole, rest is 4, the mask is 0xF0, and only the top four bits of byte 2 must agree.
    const unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
    return (static_cast<unsigned char>(address[wholeBytes]) & mask) == (static_cast<unsigned char>(network[wholeBytes]) & mask);
}

// Produces bytes in the same layout as route destinations: four big-endian bytes for IPv4, sixteen
// for IPv6. Anything else gives an empty array, which `flags()` reports as unreadable.
QByteArray addressBytes(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian<quint32>(v4, bytes.data());
        return bytes;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        return QByteArray(reinterpret_cast<const char *>(v6.c), 16);
    }
    return QByteArray();
}

} // namespace

struct KDRouteTableReachabilitySource::Route {
    QByteArray destination; // 4 or 16 bytes, network order
    int prefixLength = 0;
    bool hasGateway = false;
    QString interface;
    quint32 metric = 0;
};

struct KDRouteTableReachabilitySource::Interface {
    bool up = false;
    bool loopback = false;
    bool mobile = false;
};

KDRouteTableReachabilitySource::KDRouteTableReachabilitySource(Target target, QHostAddress address)
    : KDRouteTableReachabilitySource(target, std::move(address), Locations())
{
}

KDRouteTableReachabilitySource::KDRouteTableReachabilitySource(Target target, QHostAddress address, Locations locations)
    : m_target(target)
    , m_address(std::move(address))
    , m_locations(std::move(locations))
{
}

KDRouteTableReachabilitySource::~KDRouteTableReachabilitySource()
{
    stopWatching();
}

// Appends the usable routes of both tables. Answers true when either file opened, so a host with
// no IPv6 table still gets IPv4 answers.
bool KDRouteTableReachabilitySource::readRoutes(std::vector<Route> &routes) const
{
    bool readAny = false;
    QList<QByteArray> lines;
    if (readLines(m_locations.ipv4RouteTable, lines)) {
        readAny = true;
        // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // `simplified` collapses runs of blanks and tabs, so a split on single spaces yields
            // one field per column.
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            if (f.size() < 8)
                continue;
            bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
            const quint32 destination = f[1].toUInt(&ok1, 16);
            const quint32 flags = f[3].toUInt(&ok2, 16);
            // Unlike the other columns, the metric here is decimal.
            const quint32 metric = f[6].toUInt(&ok3, 10);
            const quint32 mask = f[7].toUInt(&ok4, 16);
            // A field that fails to parse drops the whole line instead of producing a route with a
            // zero value.
            if (!ok1 || !ok2 || !ok3 || !ok4 || !(flags & kRouteUp) || (flags & kRouteReject))
                continue;
            Route route;
            route.destination = ipv4Bytes(destination);
            route.prefixLength = prefixLengthOfMask(ipv4Bytes(mask));
            route.hasGateway = flags & kRouteGateway;
            route.interface = QString::fromLatin1(f[0]);
            route.metric = metric;
            routes.push_back(route);
        }
    }
    if (readLines(m_locations.ipv6RouteTable, lines)) {
        readAny = true;
        // dest plen src splen nexthop metric refcnt use flags iface
        for (const QByteArray &line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 10 || f[0].size() != 32)
                continue;
            bool ok1 = false, ok2 = false, ok3 = false;
            const int prefixLength = f[1].toInt(&ok1, 16);
            const quint32 metric = f[5].toUInt(&ok2, 16);
            const quint32 flags = f[8].toUInt(&ok3, 16);
            if (!ok1 || !ok2 || !ok3 || !(flags & kRouteUp) || (flags & kRouteReject))
                continue;
            Route route;
            route.destination = QByteArray::fromHex(f[0]);
            // `fromHex` skips characters that are not hex digits, so the decoded length is checked
            // again.
            if (route.destination.size() != 16)
                continue;
            route.prefixLength = prefixLength;
            route.hasGateway = flags & kRouteGateway;
            route.interface = QString::fromLatin1(f[9]);
            route.metric = metric;
            routes.push_back(route);
        }
    }
    return readAny;
}

// Names containing '/' or starting with '.' are refused, so the lookup stays inside the interfaces
// directory. A refused name, or one without operstate, yields an interface that is down, and its
// routes are dropped.
KDRouteTableReachabilitySource::Interface KDRouteTableReachabilitySource::interfaceNamed(const QString &name) const
{
    Interface result;
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return result;
    const QString dir = m_locations.interfaces + QLatin1Char('/') + name;
    QFile operstate(dir + QStringLiteral("/operstate"));
    if (!operstate.open(QIODevice::ReadOnly))
        return result;
    const QByteArray state = operstate.readAll().trimmed();
    // Interfaces without carrier detection (tunnels, point-to-point links) report "unknown".
    result.up = state == "up" || state == "unknown";
    QFile type(dir + QStringLiteral("/type"));
    if (type.open(QIODevice::ReadOnly))
        result.loopback = type.readAll().trimmed() == "772"; // ARPHRD_LOOPBACK
    // The name check still marks "lo" as loopback when the type file cannot be read.
    result.loopback = result.loopback || name == QLatin1String("lo");
    QFile uevent(dir + QStringLiteral("/uevent"));
    if (uevent.open(QIODevice::ReadOnly))
        result.mobile = uevent.readAll().split('\n').contains("DEVTYPE=wwan");
    result.mobile = result.mobile || name.startsWith(QLatin1String("wwan"));
    return result;
}

std::optional<quint32> KDRouteTableReachabilitySource::flags() const
{
    if (m_target == Target::Address) {
        const QByteArray target = addressBytes(m_address);
        if (target.isEmpty())
            return std::nullopt;
        // A loopback target is answered reachable, local and direct without reading any table.
        if (m_address.isLoopback())
            return kFlagReachable | kFlagIsLocalAddress | kFlagIsDirect;
    }
    std::vector<Route> routes;
    if (!readRoutes(routes))
        return std::nullopt;

    const Route *best = nullptr;
    Interface bestInterface;
    for (const Route &route : routes) {
        switch (m_target) {
        case Target::Internet:
            if (route.prefixLength != 0)
                continue;
            break;
        case Target::LocalLink: {
            // Local link: only directly connected routes, with no gateway, count.
            if (route.hasGateway)
                continue;
            // IPv6 link-local and multicast routes exist on every interface that is up.
            const unsigned char first = static_cast<unsigned char>(route.destination[0]);
            if (route.destination.size() == 16
                && (first == 0xff || (first == 0xfe && (static_cast<unsigned char>(route.destination[1]) & 0xc0) == 0x80)))
                continue;
            break;
        }
        case Target::Address:
            // Address: only routes whose destination and prefix cover the target address.
            if (!prefixMatches(addressBytes(m_address), route.destination, route.prefixLength))
                continue;
            break;
        }
        const Interface interface = interfaceNamed(route.interface);
        // Routes over interfaces that are down or loopback are never candidates for any target.
        if (!interface.up || interface.loopback)
            continue;
        if (m_target == Target::LocalLink && interface.mobile)
            continue;
        const bool better = !best
            || (m_target == Target::Address && route.prefixLength > best->prefixLength)
            || ((m_target != Target::Address || route.prefixLength == best->prefixLength) && route.metric < best->metric);
        if (better) {
            // The pointer stays valid because `routes` is not changed during the loop.
            best = &route;
            bestInterface = interface;
        }
    }
    if (!best)
        return 0u;
    quint32 result = kFlagReachable;
    if (!best->hasGateway)
        result |= kFlagIsDirect;
    if (bestInterface.mobile)
        result |= kFlagIsWWAN;
    return result;
}

bool KDRouteTableReachabilitySource::startWatching(std::function<void()> changed)
{
    // Stopping first means a repeated start replaces the socket and callback instead of leaking
    // the old ones.
    stopWatching();
    // Non-blocking is needed by the drain loop in `onNetlinkReadable`, which reads until the
    // socket is empty.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    // If binding fails the descriptor is closed here, and no member has been changed yet.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    m_netlinkSocket = fd;
    m_changed = std::move(changed);
    // The baseline is taken before the notifier exists, so the first event is compared with the
    // state at start.
    m_lastFlags = flags();
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The notifier is the connection's context, so the connection ends when `stopWatching` resets
    // it.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { onNetlinkReadable(); });
    return true;
}

void KDRouteTableReachabilitySource::stopWatching()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed socket.
    m_notifier.reset();
    if (m_netlinkSocket >= 0) {
        ::close(m_netlinkSocket);
        m_netlinkSocket = -1;
    }
    m_changed = nullptr;
}

void KDRouteTableReachabilitySource::onNetlinkReadable()
{
    // The messages only say that something changed; drain them and read the tables again.
    char buffer[8192];
    for (;;) {
        // Each read discards one message; only their arrival matters.
        const ssize_t n = ::recv(m_netlinkSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, ENOBUFS (overrun: re-reading the tables covers it) or closed
    }
    const std::optional<quint32> current = flags();
    // Two unreadable results, both nullopt, compare equal, so they do not trigger the callback
    // twice.
    if (current == m_lastFlags)
        return;
    m_lastFlags = current;
    if (m_changed)
        m_changed();
}
