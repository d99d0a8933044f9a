#include "network/engine/KDNCookieStore.h"

QList<QNetworkCookie> KDNCookieStore::allCookies() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cookies;
}

void KDNCookieStore::setAllCookies(const QList<QNetworkCookie> &cookies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cookies = cookies;
}

void KDNCookieStore::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cookies.clear();
}

KDNCookieJar::KDNCookieJar(std::shared_ptr<KDNCookieStore> store, QObject *parent)
    : QNetworkCookieJar(parent)
    , m_store(std::move(store))
{
}

QList<QNetworkCookie> KDNCookieJar::cookiesForUrl(const QUrl &url) const
{
    // The jar's own list is refreshed from the store before every lookup.
    const_cast<KDNCookieJar *>(this)->setAllCookies(m_store->allCookies());
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool KDNCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    setAllCookies(m_store->allCookies());
    const bool added = QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
    m_store->setAllCookies(allCookies());
    return added;
}
