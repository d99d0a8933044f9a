#pragma once
// The engine's session cookies, in memory only. Each send makes a `KDNCookieJar` on its own thread
// that reads and writes this store, so the cookies that one try receives go out with the next try,
// whatever thread it runs on. Domain, path and expiry rules are Qt's cookie-jar rules. Thread-safe.
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <memory>
#include <mutex>

class KDNCookieStore {
public:
    QList<QNetworkCookie> allCookies() const;
    void setAllCookies(const QList<QNetworkCookie> &cookies);
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<QNetworkCookie> m_cookies;
};

// A cookie jar that reads and writes a shared store; lives on the thread of its network manager.
class KDNCookieJar : public QNetworkCookieJar {
public:
    explicit KDNCookieJar(std::shared_ptr<KDNCookieStore> store, QObject *parent = nullptr);

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

private:
    std::shared_ptr<KDNCookieStore> m_store;
};
