/*
 * Keeps one mutex-guarded cookie list tied to a generation number, and gives each jar read and
 * write access for its own generation. A jar pulls the shared list into Qt's cookie-jar logic
 * before each lookup or store. After a store it writes the result back, so Qt's domain, path and
 * expiry rules work on the latest shared cookies.
 */
#include "network/engine/KDNCookieStore.h"

QList<QNetworkCookie> KDNCookieStore::allCookies(quint64 generation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A caller that is still at an old generation gets an empty list rather than the new account's
    // cookies.
    return generation == m_generation ? m_cookies : QList<QNetworkCookie>();
}

bool KDNCookieStore::setAllCookies(const QList<QNetworkCookie> &cookies, quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A write for a stale generation changes nothing and reports false.
    if (generation != m_generation)
        return false;
    m_cookies = cookies;
    return true;
}

void KDNCookieStore::clear(quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (generation == m_generation)
        m_cookies.clear();
}

void KDNCookieStore::reset(quint64 generation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moves to whatever number it is given and always empties the list.
    m_generation = generation;
    m_cookies.clear();
}

quint64 KDNCookieStore::generation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

KDNCookieJar::KDNCookieJar(std::shared_ptr<KDNCookieStore> store, QObject *parent)
    : QNetworkCookieJar(parent)
    , m_store(std::move(store))
{
}

QList<QNetworkCookie> KDNCookieJar::cookiesForUrl(const QUrl &url) const
{
    // The jar's own list is refreshed from the store before every lookup.
    const_cast<KDNCookieJar *>(this)->setAllCookies(m_store->allCookies(m_generation));
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool KDNCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    // Refreshing first makes Qt's replace and expiry rules apply to the current shared list, not
    // to this jar's older copy.
    setAllCookies(m_store->allCookies(m_generation));
    const bool added = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    // A reply that arrives after the account changed leaves its cookies nowhere.
    return m_store->setAllCookies(allCookies(), m_generation) && added;
}
