#pragma once
// The common base of the network value objects (users, measurements, sessions). It adds nothing;
// subclasses are plain copyable values.
class KDNetworkObject {
public:
    virtual ~KDNetworkObject() = default;

protected:
    KDNetworkObject() = default;
    KDNetworkObject(const KDNetworkObject &) = default;
    KDNetworkObject &operator=(const KDNetworkObject &) = default;
};
