#pragma once
// The single place where user-visible texts are looked up. A downloadable bundle
// (Documents/"Localization.bundle") is asked first, then the application bundle; keys are the
// English texts themselves, so a key that no bundle knows answers the key.
//
// A downloaded text is used only when its format conversions match its key's (see Format), so a
// replaced text can never ask for arguments the caller does not give. `sharedLocalization()` is
// created once, thread-safely; lookups may come from any thread.
#include <QString>

#include <memory>
#include <mutex>

class Bundle;

class KDLocalization {
public:
    static const QString kNotFoundSentinel; // "STR-NOT-FOUND"

    KDLocalization();
    static KDLocalization &sharedLocalization();

    QString localizedStringWithKey(const QString &key, const QString &comment) const;
    QString localizedStringWithKey(const QString &key, const QString &comment, const QString &table) const;
    // The lookup: downloadable bundle (or its sub-bundle), then the main bundle (or its sub-bundle).
    // Never a null text: an absent one is "".
    QString localizedStringWithKey(const QString &key, const QString &comment, const QString &table,
                                   const QString &bundle) const;

    // The downloadable bundle, opened on first use; null when it does not exist.
    std::shared_ptr<Bundle> localizationBundle() const;
    bool localizationBundlePathExists() const;
    QString versionStringOfLocalizationBundle() const;

    QString localizationBundlePath() const;
    // Also drops the opened bundle (reopened from the new path on next use); existence is not
    // decided again.
    void setLocalizationBundlePath(const QString &path);
    QString defaultLocalizationTable() const;
    void setDefaultLocalizationTable(const QString &table);
    bool bundleExists() const { return m_bundleExists; }
    void setBundleExists(bool exists) { m_bundleExists = exists; }

private:
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<Bundle> m_localizationBundle; // guarded by m_mutex
    QString m_localizationBundlePath;                     // guarded by m_mutex
    QString m_defaultLocalizationTable;                   // guarded by m_mutex
    bool m_bundleExists = false;                          // set once, by the constructor
};

// Shorthands for the two-argument lookup of the shared instance; the comment tells translators what
// the text is for and plays no part in the lookup.
QString KDLocalizedString(const QString &key);
QString KDLocalizedString(const QString &key, const QString &comment);
