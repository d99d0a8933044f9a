#pragma once
// The social accounts configured on this machine, in place of a phone's account store.
//
// Accounts (identifier, network, user name) live in "SocialAccounts.json" in the data folder, with
// the user's answers to access requests; their credentials live only in the keychain layer (service
// "pulsory.social.<network>", account = the account's identifier). The accounts screen adds and
// removes accounts and changes remembered answers; logins ask for access and signed requests read
// the credentials.
//
// A file that does not parse is kept aside as "SocialAccounts.json.unparsable-<time>" and the store
// starts empty; one that cannot be read (or kept aside) reads as empty and is never written over, so
// adding an account fails until it can be read. Each case is said on the console.
//
// Access: `requestAccessToAccountsWithType` answers (false, error code 6) when no account of the
// network exists; otherwise the remembered answer for this application, network and permission set,
// or, the first time, the user's answer to the shared SocialAccessPrompter (on the main queue),
// which is then remembered. Renewal re-reads the credential the user keeps for the account: Renewed
// when the account still has one, Rejected when it holds none, Failed when the account is gone.
//
// Like the phone's store, answers of `requestAccess…` and `renew…` come on the store's own worker
// thread, never on the caller's: callers that touch the screen move to the main queue themselves.
// A pending request keeps the store alive. Every member is thread-safe; the file is read and
// written under one process-wide lock, atomically.
#include "network/engine/KDNError.h"
#include "social/accounts/SocialAccessPrompter.h"
#include "social/accounts/SocialAccount.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class SocialAccountStore : public std::enable_shared_from_this<SocialAccountStore> {
public:
    enum class RenewResult { Renewed, Rejected, Failed };

    static const QString ErrorDomain; // "com.kordavent.social.accounts"
    enum ErrorCode {
        ErrorAccountNotFound = 6,
        ErrorPermissionDenied = 7,
        ErrorCredentialNotFound = 9,
    };
    static const QString kKeychainServicePrefix; // "pulsory.social."
    static const QString kFileName;              // "SocialAccounts.json"

    using AccessCompletion = std::function<void(bool granted, const std::optional<KDNError> &error)>;
    using RenewCompletion = std::function<void(RenewResult result, const std::optional<KDNError> &error)>;

    // A store over the data folder's file.
    static std::shared_ptr<SocialAccountStore> create();
    // A store over another file (tests).
    static std::shared_ptr<SocialAccountStore> createWithFile(const QString &filePath);

    // The accounts of a network, in the order they were added.
    QList<SocialAccount> accountsWithAccountType(SocialAccountType type) const;
    QList<SocialAccount> allAccounts() const;
    std::optional<SocialAccount> accountWithIdentifier(const QString &identifier) const;

    // Adds an account with its credential; answers it (invalid when the keychain refused the
    // credential, in which case nothing was added).
    SocialAccount addAccount(SocialAccountType type, const QString &username, const SocialCredential &credential);
    // Replaces the credential of an account; false when the account is unknown or the keychain refused.
    bool setCredential(const SocialAccount &account, const SocialCredential &credential);
    // Removes the account and its credential.
    bool removeAccount(const SocialAccount &account);
    // The credential of an account, read from the keychain now.
    std::optional<SocialCredential> credentialForAccount(const SocialAccount &account) const;

    void requestAccessToAccountsWithType(SocialAccountType type, const SocialAccessOptions &options, AccessCompletion completion);
    void renewCredentialsForAccount(const SocialAccount &account, RenewCompletion completion);

    // The remembered answer for a request, if the user gave one.
    std::optional<bool> rememberedAccess(SocialAccountType type, const SocialAccessOptions &options) const;

    // One remembered answer: which application asked for which network (and, for Facebook, with
    // which app id, permissions and audience), and whether the user allowed it.
    struct AccessEntry {
        QString key;
        QString applicationIdentifier;
        QString applicationName; // the display name for this application, else its identifier
        SocialAccountType accountType = SocialAccountType::Facebook;
        SocialAccessOptions options;
        bool granted = false;
    };
    // Every remembered answer, in a stable order.
    QList<AccessEntry> accessEntries() const;
    // Changes a remembered answer; false when there is none under the key or the file refused it.
    bool setAccess(const QString &key, bool granted);

    QString filePath() const { return m_filePath; }

private:
    explicit SocialAccountStore(QString filePath);

    struct Contents;
    Contents read() const;
    bool write(const Contents &contents) const;
    void rememberAccess(const QString &key, bool granted);
    static QString accessKey(SocialAccountType type, const SocialAccessOptions &options);
    // Runs fn on the stores' worker thread.
    static void onWorker(std::function<void()> fn);

    QString m_filePath;
};
