#pragma once
// Where a reachability wrapper gets its flags: the route to a target, read from the system.
//
// `flags()` answers the current reachability flags (the bit values below), or nothing
// when they cannot be read. `startWatching` arranges for `changed` to be called, on the thread
// that started watching, whenever the flags may have changed; it answers false when the system
// offers no way to watch. A source is used from one thread (the one that made it, normally main).
#include <QtGlobal>

#include <functional>
#include <optional>

class KDReachabilitySource {
public:
    // Reachability flags, with the bit values the status rules are written for.
    static constexpr quint32 kFlagTransientConnection = 0x1;
    static constexpr quint32 kFlagReachable = 0x2;
    static constexpr quint32 kFlagConnectionRequired = 0x4;
    static constexpr quint32 kFlagConnectionOnTraffic = 0x8;
    static constexpr quint32 kFlagInterventionRequired = 0x10;
    static constexpr quint32 kFlagConnectionOnDemand = 0x20;
    static constexpr quint32 kFlagIsLocalAddress = 0x10000;
    static constexpr quint32 kFlagIsDirect = 0x20000;
    static constexpr quint32 kFlagIsWWAN = 0x40000;

    virtual ~KDReachabilitySource() = default;

    virtual std::optional<quint32> flags() const = 0;
    virtual bool startWatching(std::function<void()> changed) = 0;
    virtual void stopWatching() = 0;
};
