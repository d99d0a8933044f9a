#pragma once
// The facts of one fitness event, from which the server writes a social post. The base carries
// nothing; each subclass is one kind of event (KDNetworkLevelInfo, KDNetworkSessionCompleted,
// KDNetworkRecordSet, KDNetworkBadgeAward, KDNetworkFitnessStatistic). Plain, copyable values;
// durations are in seconds.
class KDNetworkFitnessEvent {
public:
    virtual ~KDNetworkFitnessEvent() = default;
};
