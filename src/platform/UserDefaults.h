#pragma once
// Typed user defaults in one JSON file, rewritten atomically after every change, so a crash during a
// write leaves the previous file readable.
//
// Values are strings, numbers, booleans, dates, byte arrays, lists and maps (QVariant), and come
// back as they were stored: integers exactly (64 bits), maps as maps whatever their keys. `standard()`
// is the application's instance on <data folder>/UserDefaults.json unless another was installed with
// `setStandard` (tests make their own on a temporary folder; a "restart" is a new instance on the
// same file). Every member is thread-safe. Never store a password or token here.
//
// Nothing is lost to a bad read. A missing file starts empty. A file that is there but cannot be
// read (no permission, no file descriptor left) is never written over: until a later read succeeds
// the values live in memory only and `setValue` answers false; then the values set meanwhile are
// laid over what the file held. A file that reads but does not parse is kept aside as
// "UserDefaults.json.unparsable-<UTC time>" (said in the log) and the defaults start empty. The file
// is readable by its owner only.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <mutex>

class UserDefaults {
public:
    explicit UserDefaults(QString filePath);

    static UserDefaults &standard();
    // Installs the shared instance (null: the default file again on next use).
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    QString stringForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;

    // Stores the value (an invalid QVariant removes the key) and writes the file; false when the
    // file could not be written (the value is kept in memory and written with a later change).
    bool setValue(const QString &key, const QVariant &value);
    bool removeObjectForKey(const QString &key);
    // Writes the file now; false when it could not be written.
    bool synchronize();

    QString filePath() const { return m_filePath; }

private:
    enum class FileState { Loaded, Unreadable };
    // Reads the file into m_values (m_mutex held).
    void loadLocked();
    bool writeLocked();

    QString m_filePath;
    mutable std::mutex m_mutex;
    QVariantMap m_values;       // guarded by m_mutex
    FileState m_state = FileState::Loaded; // guarded by m_mutex
    QSet<QString> m_changedWhileUnreadable; // guarded by m_mutex
};
