/*
 * Delivers posted notifications to observers that registered a name and sender filter. Each
 * registration is a shared Entry, held both in the center's list and by the ObserverToken returned
 * to the caller; removing or destroying the token marks the entry removed and drops it from the
 * list. A post copies the matching entries under the mutex and calls them after releasing it.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <atomic>

struct ObserverToken::Entry {
    QString name;
    const void *sender = nullptr;
    NotificationCenter::Callback callback; // never changed after the entry is made
    std::atomic<bool> removed{false};      // a delivery starts only while this is false
};

ObserverToken::ObserverToken(NotificationCenter *center, std::shared_ptr<Entry> entry)
    : m_center(center)
    , m_entry(std::move(entry))
{
}

ObserverToken::~ObserverToken()
{
    remove();
}

void ObserverToken::remove()
{
    if (!m_entry)
        return;
    // The flag is set before the entry leaves the list, so a post that already copied it skips it.
    m_entry->removed.store(true);
    m_center->removeEntry(m_entry);
    m_entry.reset();
}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

ObserverTokenPtr NotificationCenter::addObserver(const QString &name, const void *sender, Callback callback)
{
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->name = name;
    entry->sender = sender;
    entry->callback = std::move(callback);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    // The token keeps a raw pointer back to this center for removal.
    return ObserverTokenPtr(new ObserverToken(this, entry));
}

void NotificationCenter::removeEntry(const std::shared_ptr<ObserverToken::Entry> &entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
}

void NotificationCenter::post(const Notification &notification)
{
    std::vector<std::shared_ptr<ObserverToken::Entry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &entry : m_entries) {
            // An empty name matches every notification, and a null sender matches every sender.
            if (!entry->name.isEmpty() && entry->name != notification.name)
                continue;
            if (entry->sender && entry->sender != notification.sender)
                continue;
            snapshot.push_back(entry);
        }
    }
    // Callbacks run without the lock, so they may add or remove observers or post again.
    for (const auto &entry : snapshot) {
        // The snapshot keeps the entry (and its callback) alive for this delivery.
        if (!entry->removed.load())
            entry->callback(notification);
    }
}

void NotificationCenter::post(const QString &name, const void *sender, const QVariant &object,
                              const QVariantMap &userInfo)
{
    post(Notification{name, sender, object, userInfo});
}
