/*
 * Stores default login options for Facebook only, behind a mutex so any thread may set or read
 * them. Other community types are ignored on set and answer nullopt on get.
 */
#include "social/login/KDSDefaultOptions.h"

#include "social/login/KDSConstants.h"

void KDSDefaultOptions::set(const QVariantMap &options, int communityType)
{
    if (communityType != KDSSocialCommunityTypeFacebook)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facebook = options;
}

std::optional<QVariantMap> KDSDefaultOptions::get(int communityType) const
{
    if (communityType != KDSSocialCommunityTypeFacebook)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_facebook;
}
