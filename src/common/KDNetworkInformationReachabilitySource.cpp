/*
 * Turns Qt's network information into reachability flags, with a routing-table source as fallback.
 * The backend is loaded once per process, and `create` refuses address targets or a process where
 * no backend loaded. `flags` asks the fallback whenever reachability is unknown, or for the local
 * link when the medium is unknown. Watching forwards both Qt signals and the fallback's changes
 * into one shared callback.
 */
#include "common/KDNetworkInformationReachabilitySource.h"

#include <QNetworkInformation>

namespace {

QNetworkInformation *loadedInformation()
{
    // The function-local static makes the load run only once per process; a failed load is never
    // retried.
    static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

} // namespace

std::unique_ptr<KDNetworkInformationReachabilitySource> KDNetworkInformationReachabilitySource::create(Target target)
{
    // Address targets are refused here even when a backend is loaded.
    if (target == Target::Address || !loadedInformation())
        return nullptr;
    return std::unique_ptr<KDNetworkInformationReachabilitySource>(new KDNetworkInformationReachabilitySource(target));
}

KDNetworkInformationReachabilitySource::KDNetworkInformationReachabilitySource(Target target)
    : m_target(target)
    , m_fallback(target)
{
}

KDNetworkInformationReachabilitySource::~KDNetworkInformationReachabilitySource()
{
    stopWatching();
}

std::optional<quint32> KDNetworkInformationReachabilitySource::flags() const
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    QNetworkInformation *info = loadedInformation();
    if (!info || info->reachability() == R::Unknown)
        return m_fallback.flags();
    const R reachability = info->reachability();
    const bool supportsMedium = info->supports(QNetworkInformation::Feature::TransportMedium);
    const M medium = supportsMedium ? info->transportMedium() : M::Unknown;

    if (m_target == Target::Internet) {
        // Example: for the internet target, "local" or "disconnected" reachability gives 0, while
        // "online" over cellular gives reachable plus WWAN.
        if (reachability != R::Online && reachability != R::Site)
            return 0u;
        return kFlagReachable | (medium == M::Cellular ? kFlagIsWWAN : 0u);
    }
    // Local link.
    if (reachability == R::Disconnected)
        return 0u;
    // An unknown medium cannot tell Wi-Fi from cellular, so the routing tables decide.
    if (medium == M::Unknown)
        return m_fallback.flags(); // the routing tables tell which kind of link is up
    if (medium == M::WiFi || medium == M::Ethernet)
        return kFlagReachable | kFlagIsDirect;
    // Other media, such as cellular or Bluetooth, give 0 for the local link.
    return 0u;
}

bool KDNetworkInformationReachabilitySource::startWatching(std::function<void()> changed)
{
    stopWatching();
    QNetworkInformation *info = loadedInformation();
    if (!info)
        return false;
    // One heap copy of the callback serves all three handlers; the Qt connections use `info` as
    // context and are cut in `stopWatching`.
    auto shared = std::make_shared<std::function<void()>>(std::move(changed));
    m_connections.push_back(QObject::connect(info, &QNetworkInformation::reachabilityChanged, info,
                                             [shared] { (*shared)(); }));
    m_connections.push_back(QObject::connect(info, &QNetworkInformation::transportMediumChanged, info,
                                             [shared] { (*shared)(); }));
    // While the backend cannot tell, the routing tables' changes count too.
    m_fallbackWatching = m_fallback.startWatching([this, shared] {
        QNetworkInformation *current = loadedInformation();
        // For the local link, route changes always count, since `flags` may fall back to the
        // routing tables even while reachability is known.
        if (!current || current->reachability() == QNetworkInformation::Reachability::Unknown
            || m_target == Target::LocalLink)
            (*shared)();
    });
    return true;
}

void KDNetworkInformationReachabilitySource::stopWatching()
{
    for (const QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    if (m_fallbackWatching)
        m_fallback.stopWatching();
    m_fallbackWatching = false;
}
