#pragma once
// Reachability of a host by its name: the name is resolved (asynchronously, without blocking the
// thread), and the flags are those of the route to the best of its addresses. Until the first
// answer arrives, and while the name resolves to nothing, the host is not reachable (flags 0).
//
// While watched, a change of the general internet route resolves the name again (a name that
// failed while offline may resolve later) and notifies; each new answer notifies too. The resolver
// can be replaced (tests); the default one is QHostInfo. Used from the thread that made it; answers
// that arrive after the source is gone are dropped.
#include "common/KDReachabilitySource.h"
#include "platform/LifetimeGuard.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QObject;

class KDHostNameReachabilitySource : public KDReachabilitySource {
public:
    // Answers the addresses of a name (none when it does not resolve) through `answer`, later, on
    // the calling thread.
    using Answer = std::function<void(const QList<QHostAddress> &addresses)>;
    using Resolver = std::function<void(const QString &hostName, Answer answer)>;
    // The source of the route to one address.
    using AddressSourceFactory = std::function<std::unique_ptr<KDReachabilitySource>(const QHostAddress &address)>;

    // Starts resolving at once. Null arguments take the defaults: QHostInfo, the routing tables,
    // and the general internet route as the watcher of changes.
    KDHostNameReachabilitySource(QString hostName, Resolver resolver = nullptr, AddressSourceFactory addressSource = nullptr,
                                 std::unique_ptr<KDReachabilitySource> routeWatcher = nullptr);
    ~KDHostNameReachabilitySource() override;

    std::optional<quint32> flags() const override;
    bool startWatching(std::function<void()> changed) override;
    void stopWatching() override;

    bool resolved() const { return m_resolved; }

private:
    static constexpr int kMaximumAddresses = 4;
    void resolve();
    void takeAnswer(const QList<QHostAddress> &addresses);

    QString m_hostName;
    Resolver m_resolver;
    AddressSourceFactory m_addressSource;
    std::unique_ptr<KDReachabilitySource> m_routeWatcher;
    std::unique_ptr<QObject> m_lookupContext; // owns the default resolver's pending lookups
    std::vector<std::unique_ptr<KDReachabilitySource>> m_addresses;
    bool m_resolved = false;
    bool m_watchingRoutes = false;
    std::function<void()> m_changed;
    LifetimeGuard m_lifetime; // last: invalidated first
};
