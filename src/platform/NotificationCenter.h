#pragma once
// Named notifications, delivered synchronously on the posting thread.
//
// An observer is registered for a name (and optionally one sender) and receives a token; destroying
// the token removes the observer. Once `remove()` (or the token's destructor) has returned, no new
// delivery to the observer starts, on any thread. It does not wait for a delivery that already
// runs on another thread (that delivery may itself be waiting for the remover's thread): a callback
// that can run on another thread than its observer's and touches the observer holds a lifetime
// guard (platform/LifetimeGuard.h). No lock is held while a callback runs, so callbacks may post,
// add and remove observers (their own too) and wait for other threads.
// Every member may be called from any thread. The centre owns the callbacks; callers own tokens.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct Notification {
    QString name;
    const void *sender = nullptr;
    QVariant object;
    QVariantMap userInfo;
};

class NotificationCenter;

class ObserverToken {
public:
    ~ObserverToken();
    ObserverToken(const ObserverToken &) = delete;
    ObserverToken &operator=(const ObserverToken &) = delete;
    // Removes the observer now; the token's destructor then does nothing.
    void remove();

private:
    friend class NotificationCenter;
    struct Entry;
    ObserverToken(NotificationCenter *center, std::shared_ptr<Entry> entry);
    NotificationCenter *m_center;
    std::shared_ptr<Entry> m_entry;
};

using ObserverTokenPtr = std::unique_ptr<ObserverToken>;

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification &)>;

    NotificationCenter() = default;
    ~NotificationCenter();
    static NotificationCenter &defaultCenter();

    // Observes `name` (every name when empty) from `sender` (any sender when null).
    [[nodiscard]] ObserverTokenPtr addObserver(const QString &name, const void *sender, Callback callback);
    [[nodiscard]] ObserverTokenPtr addObserver(const QString &name, Callback callback)
    {
        return addObserver(name, nullptr, std::move(callback));
    }

    void post(const Notification &notification);
    void post(const QString &name, const void *sender = nullptr, const QVariant &object = QVariant(),
              const QVariantMap &userInfo = QVariantMap());

private:
    friend class ObserverToken;
    void removeEntry(const std::shared_ptr<ObserverToken::Entry> &entry);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<ObserverToken::Entry>> m_entries; // guarded by m_mutex
};
