#pragma once
// Typed user defaults in one JSON file, rewritten atomically after every change, so a crash during a
// write leaves the previous file readable.
//
// Values are strings, numbers, booleans, dates, byte arrays, lists and maps (QVariant). `standard()`
// is the application's instance on <data folder>/UserDefaults.json unless another was installed with
// `setStandard` (tests make their own on a temporary folder; a "restart" is a new instance on the
// same file). Every member is thread-safe. Never store a password or token here.
#include <QDateTime>
#include <QString>
#include <QVariant>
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

    // Stores the value (an invalid QVariant removes the key) and writes the file.
    void setValue(const QString &key, const QVariant &value);
    void removeObjectForKey(const QString &key);
    // Writes the file now; false when it could not be written.
    bool synchronize();

    QString filePath() const { return m_filePath; }

private:
    void load();
    bool writeLocked();

    QString m_filePath;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
};
