#pragma once
// The engine's session cookies, in memory only. Each send makes a `KDNCookieJar` on its own thread
// that reads and writes this store, so the cookies that one try receives go out with the next try,
// whatever thread it runs on. Domain, path and expiry rules are Qt's cookie-jar rules. Thread-safe.
//
// The cookies belong to one account generation (see KDNetworkEngine): `reset` starts a new one and
// forgets every cookie. A jar works for the generation it was given; cookies that it receives after
// the store has moved on are dropped, and it sends none of another generation's.
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <memory>
#include <mutex>

class KDNCookieStore {
public:
    // The cookies of `generation`; none when the store is at another one.
    QList<QNetworkCookie> allCookies(quint64 generation) const;
    // Keeps `cookies` only while the store is still at `generation`; answers whether it did.
    bool setAllCookies(const QList<QNetworkCookie> &cookies, quint64 generation);
    // Forgets the cookies of `generation` (nothing when the store is at another one).
    void clear(quint64 generation);
    // Forgets every cookie and moves to `generation`.
    void reset(quint64 generation);
    quint64 generation() const;

private:
    mutable std::mutex m_mutex;
    quint64 m_generation = 0;             // guarded by m_mutex
    QList<QNetworkCookie> m_cookies;      // guarded by m_mutex
};

// A cookie jar that reads and writes a shared store for one generation; lives on the thread of its
// network manager.
class KDNCookieJar : public QNetworkCookieJar {
public:
    explicit KDNCookieJar(std::shared_ptr<KDNCookieStore> store, QObject *parent = nullptr);

    // The generation the next sends work for.
    void setGeneration(quint64 generation) { m_generation = generation; }

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

private:
    std::shared_ptr<KDNCookieStore> m_store;
    quint64 m_generation = 0;
};
