/*
 * Judges a host reachable by resolving its name and asking a route source for each resolved
 * address. The constructor fills in a default resolver, address factory and route watcher, then
 * starts resolving. Each answer rebuilds the address sources and notifies; while watched, each
 * change of the general route notifies and resolves again. Callbacks pass through the lifetime
 * guard, so none of them runs after destruction.
 */
#include "common/KDHostNameReachabilitySource.h"

#include "common/KDNetworkInformationReachabilitySource.h"
#include "common/KDRouteTableReachabilitySource.h"

#include <QHostInfo>
#include <QObject>

KDHostNameReachabilitySource::KDHostNameReachabilitySource(QString hostName, Resolver resolver,
                                                           AddressSourceFactory addressSource,
                                                           std::unique_ptr<KDReachabilitySource> routeWatcher)
    : m_hostName(std::move(hostName))
    , m_resolver(std::move(resolver))
    , m_addressSource(std::move(addressSource))
    , m_routeWatcher(std::move(routeWatcher))
    , m_lookupContext(std::make_unique<QObject>())
{
    if (!m_resolver) {
        QObject *context = m_lookupContext.get();
        m_resolver = [context](const QString &name, Answer answer) {
            // Deleting the context (with the source) drops a lookup that has not answered.
            QHostInfo::lookupHost(name, context, [answer = std::move(answer)](const QHostInfo &info) {
                // A failed lookup answers an empty list, which leaves the host unreachable.
                answer(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
            });
        };
    }
    if (!m_addressSource) {
        m_addressSource = [](const QHostAddress &address) -> std::unique_ptr<KDReachabilitySource> {
            return std::make_unique<KDRouteTableReachabilitySource>(KDRouteTableReachabilitySource::Target::Address, address);
        };
    }
    if (!m_routeWatcher) {
        // The network-information source is preferred; when it cannot be made, the routing tables
        // watch the internet route instead.
        m_routeWatcher = KDNetworkInformationReachabilitySource::create(KDRouteTableReachabilitySource::Target::Internet);
        if (!m_routeWatcher)
            m_routeWatcher = std::make_unique<KDRouteTableReachabilitySource>(KDRouteTableReachabilitySource::Target::Internet);
    }
    // Resolving comes last, once every default is in place, because the answer uses the address
    // factory.
    resolve();
}

KDHostNameReachabilitySource::~KDHostNameReachabilitySource()
{
    // Invalidating first drops any answer or route callback still pending before the watcher is
    // stopped.
    m_lifetime.invalidate();
    stopWatching();
}

void KDHostNameReachabilitySource::resolve()
{
    m_resolver(m_hostName, m_lifetime.bind([this](const QList<QHostAddress> &addresses) { takeAnswer(addresses); }));
}

void KDHostNameReachabilitySource::takeAnswer(const QList<QHostAddress> &addresses)
{
    m_resolved = true;
    m_addresses.clear();
    for (const QHostAddress &address : addresses) {
        // At most four sources are kept, counting only addresses for which the factory made one:
        // with six addresses and a null result for the second, the first, third, fourth and fifth
        // are kept.
        if (int(m_addresses.size()) == kMaximumAddresses)
            break;
        if (auto source = m_addressSource(address))
            m_addresses.push_back(std::move(source));
    }
    // Every answer notifies, even one equal to the previous answer.
    if (m_changed)
        m_changed();
}

std::optional<quint32> KDHostNameReachabilitySource::flags() const
{
    // The first address with a route, else the first address's flags; nothing resolved: 0.
    std::optional<quint32> first;
    for (const auto &address : m_addresses) {
        const std::optional<quint32> flags = address->flags();
        // A first address without flags is not the fallback; the first address that has flags is.
        if (flags && (*flags & kFlagReachable))
            return flags;
        if (!first)
            first = flags;
    }
    return first.value_or(0u);
}

bool KDHostNameReachabilitySource::startWatching(std::function<void()> changed)
{
    // A second call replaces the callback and restarts route watching instead of adding a second
    // watcher.
    stopWatching();
    m_changed = std::move(changed);
    // Without a way to watch the routes, the answers still notify.
    m_watchingRoutes = m_routeWatcher->startWatching(m_lifetime.bind([this] {
        if (m_changed)
            m_changed();
        resolve();
    }));
    return true;
}

void KDHostNameReachabilitySource::stopWatching()
{
    if (m_watchingRoutes)
        m_routeWatcher->stopWatching();
    m_watchingRoutes = false;
    // Clearing the callback also silences answers that arrive later.
    m_changed = nullptr;
}
