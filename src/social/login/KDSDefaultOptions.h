#pragma once
// One process-wide dictionary of default Facebook options (the logins' or the posts'), written at
// launch and read by later logins, posts and invitations. Other community types have none.
// Thread-safe.
#include <QVariantMap>

#include <mutex>
#include <optional>

class KDSDefaultOptions {
public:
    // Type 0 replaces the stored options; any other type is ignored.
    void set(const QVariantMap &options, int communityType);
    // The stored options for type 0 (none while none is set); none for any other type.
    std::optional<QVariantMap> get(int communityType) const;

private:
    mutable std::mutex m_mutex;
    std::optional<QVariantMap> m_facebook; // guarded by m_mutex
};
