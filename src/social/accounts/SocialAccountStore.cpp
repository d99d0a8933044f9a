/*
 * Keeps social accounts and remembered access answers in one JSON file, and their credentials in
 * the keychain with one secret per account identifier. Every public member that touches the file
 * takes the process-wide fileMutex, reads the whole file with read() and, when it changes
 * something, writes the whole file back with write(); read() decides whether the file may be
 * written at all. Adding and removing pair the file with the keychain, so a failure on one side
 * undoes or skips the other. Access requests and renewals run on one shared serial worker, go to
 * the main queue only to ask the prompter, and answer on the worker.
 */
#include "social/accounts/SocialAccountStore.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/ConsoleLog.h"
#include "platform/Keychain.h"
#include "platform/MainQueue.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

#include <mutex>
#include <set>

const QString SocialAccountStore::ErrorDomain = QStringLiteral("com.kordavent.social.accounts");
// The network's stored name is appended to this prefix, so each network has its own keychain
// service and accounts are keyed by identifier within it.
const QString SocialAccountStore::kKeychainServicePrefix = QStringLiteral("pulsory.social.");
const QString SocialAccountStore::kFileName = QStringLiteral("SocialAccounts.json");

namespace {
// Guards the file: read-modify-write of every store instance.
std::mutex fileMutex;
// Files already reported as unreadable (one console line each); guarded by fileMutex.
std::set<QString> reportedUnreadable;

// Top-level keys of the file: a list of account objects, and a map from access key to the
// remembered bool.
const QString kAccountsKey = QStringLiteral("accounts");
const QString kAccessKey = QStringLiteral("access");

QString keychainService(SocialAccountType type)
{
    return SocialAccountStore::kKeychainServicePrefix + socialAccountTypeName(type);
}

// Reverses socialAccountTypeName. An unknown name gives nullopt, which makes read() drop the
// account and accessEntries() skip the answer.
std::optional<SocialAccountType> typeFromName(const QString &name)
{
    if (name == socialAccountTypeName(SocialAccountType::Facebook))
        return SocialAccountType::Facebook;
    if (name == socialAccountTypeName(SocialAccountType::Twitter))
        return SocialAccountType::Twitter;
    return std::nullopt;
}

// Serializes a credential as compact JSON for the keychain. Empty optional fields are left out,
// and decodeCredential reads a missing field back as an empty string, so the round trip keeps
// every value.
QString encodeCredential(const SocialCredential &credential)
{
    QJsonObject object{{QStringLiteral("token"), credential.oauthToken}};
    if (!credential.oauthTokenSecret.isEmpty())
        object.insert(QStringLiteral("secret"), credential.oauthTokenSecret);
    if (!credential.consumerKey.isEmpty())
        object.insert(QStringLiteral("consumerKey"), credential.consumerKey);
    if (!credential.consumerSecret.isEmpty())
        object.insert(QStringLiteral("consumerSecret"), credential.consumerSecret);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object decodes to an all-empty credential, which credentialForAccount
// treats as no credential.
SocialCredential decodeCredential(const QString &text)
{
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    return {object.value(QStringLiteral("token")).toString(), object.value(QStringLiteral("secret")).toString(),
            object.value(QStringLiteral("consumerKey")).toString(), object.value(QStringLiteral("consumerSecret")).toString()};
}

// Gives the names stored in access keys. Everyone, and any value outside the listed cases, comes
// out as "everyone".
QString audienceName(SocialAudience audience)
{
    switch (audience) {
    case SocialAudience::OnlyMe:
        return QStringLiteral("only-me");
    case SocialAudience::Friends:
        return QStringLiteral("friends");
    case SocialAudience::Everyone:
        break;
    }
    return QStringLiteral("everyone");
}

// Reverses audienceName by trying each audience in turn; an unknown name gives nullopt.
std::optional<SocialAudience> audienceFromName(const QString &name)
{
    for (SocialAudience audience : {SocialAudience::OnlyMe, SocialAudience::Friends, SocialAudience::Everyone}) {
        if (audienceName(audience) == name)
            return audience;
    }
    return std::nullopt;
}
}

// Holds the whole file as read; every change rewrites all of it.
struct SocialAccountStore::Contents {
    QList<SocialAccount> accounts;
    QVariantMap access; // access key -> bool
    // False when the file exists but could not be read: it is never written over then.
    bool writable = true;
};

std::shared_ptr<SocialAccountStore> SocialAccountStore::create()
{
    return createWithFile(Paths::dataDirectory() + QLatin1Char('/') + kFileName);
}

std::shared_ptr<SocialAccountStore> SocialAccountStore::createWithFile(const QString &filePath)
{
    // Uses new because the constructor is private. Shared ownership is required, since the async
    // requests call shared_from_this().
    return std::shared_ptr<SocialAccountStore>(new SocialAccountStore(filePath));
}

SocialAccountStore::SocialAccountStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

// Callers must hold fileMutex, which also guards reportedUnreadable. A missing file reads as empty
// and writable, so the first write creates it.
SocialAccountStore::Contents SocialAccountStore::read() const
{
    Contents contents;
    QFile file(m_filePath);
    if (!file.exists())
        return contents;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Covers both a failed open and a read error. A path is logged only on its first failure; a
    // later successful read erases it, so a new failure is logged again.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        // Accounts that cannot be read now may be readable later: nothing replaces them meanwhile.
        if (reportedUnreadable.insert(m_filePath).second)
            ConsoleLog::log(QStringLiteral("Social accounts: cannot read %1 (%2); it is not written until it can be read")
                                .arg(m_filePath, file.errorString()));
        contents.writable = false;
        return contents;
    }
    file.close();
    reportedUnreadable.erase(m_filePath);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (!document.isObject()) {
        // Kept aside as it is (its accounts' tokens are still in the keychain), then started afresh.
        const QString reason = error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString();
        // The aside name carries the current UTC time to the millisecond, so a later failure does
        // not collide with an earlier kept file.
        const QString aside = m_filePath + QStringLiteral(".unparsable-")
            + Clock::shared().now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        // An empty store may write over the path only after the bad file has moved away; if the
        // rename fails, the contents are marked unwritable instead.
        if (!QFile::rename(m_filePath, aside)) {
            ConsoleLog::log(QStringLiteral("Social accounts: %1 does not parse (%2) and cannot be kept aside; it is not written")
                                .arg(m_filePath, reason));
            contents.writable = false;
            return contents;
        }
        ConsoleLog::log(QStringLiteral("Social accounts: %1 does not parse (%2); kept aside as %3, starting empty")
                            .arg(m_filePath, reason, aside));
        return contents;
    }
    const QJsonObject root = document.object();
    // Entries with an unknown network or an empty identifier are dropped; a missing user name
    // becomes empty. File order is kept.
    for (const QVariant &entry : root.value(kAccountsKey).toVariant().toList()) {
        const QVariantMap map = entry.toMap();
        const std::optional<SocialAccountType> type = typeFromName(map.value(QStringLiteral("type")).toString());
        const QString identifier = map.value(QStringLiteral("identifier")).toString();
        if (type && !identifier.isEmpty())
            contents.accounts.append(SocialAccount(identifier, *type, map.value(QStringLiteral("username")).toString()));
    }
    // A missing or non-object access value yields an empty map.
    contents.access = root.value(kAccessKey).toVariant().toMap();
    return contents;
}

bool SocialAccountStore::write(const Contents &contents) const
{
    if (!contents.writable)
        return false;
    QVariantList accounts;
    for (const SocialAccount &account : contents.accounts) {
        accounts.append(QVariantMap{{QStringLiteral("identifier"), account.identifier()},
                                    {QStringLiteral("type"), socialAccountTypeName(account.accountType())},
                                    {QStringLiteral("username"), account.username()}});
    }
    const QJsonObject root{{kAccountsKey, QJsonValue::fromVariant(accounts)}, {kAccessKey, QJsonObject::fromVariantMap(contents.access)}};
    // QSaveFile writes to a temporary file, and commit() replaces the target only when writing
    // succeeded, so a failure leaves the old file as it was.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        ConsoleLog::log(QStringLiteral("Social accounts: cannot write %1").arg(m_filePath));
        return false;
    }
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

QList<SocialAccount> SocialAccountStore::allAccounts() const
{
    std::lock_guard<std::mutex> lock(fileMutex);
    return read().accounts;
}

// Filters allAccounts(), which reads the file afresh each call, and keeps file order, the order in
// which addAccount appended them.
QList<SocialAccount> SocialAccountStore::accountsWithAccountType(SocialAccountType type) const
{
    QList<SocialAccount> matching;
    for (const SocialAccount &account : allAccounts()) {
        if (account.accountType() == type)
            matching.append(account);
    }
    return matching;
}

std::optional<SocialAccount> SocialAccountStore::accountWithIdentifier(const QString &identifier) const
{
    for (const SocialAccount &account : allAccounts()) {
        if (account.identifier() == identifier)
            return account;
    }
    return std::nullopt;
}

// The identifier is a fresh UUID. The keychain is written first, outside the lock. If the file
// then cannot be written, including when read() marked it unwritable, the secret is removed again,
// so neither side keeps a half-added account.
SocialAccount SocialAccountStore::addAccount(SocialAccountType type, const QString &username, const SocialCredential &credential)
{
    const SocialAccount account(QUuid::createUuid().toString(QUuid::WithoutBraces), type, username);
    if (!Keychain::shared().setSecret(keychainService(type), account.identifier(), encodeCredential(credential)))
        return SocialAccount();
    std::lock_guard<std::mutex> lock(fileMutex);
    Contents contents = read();
    contents.accounts.append(account);
    if (!write(contents)) {
        Keychain::shared().removeSecret(keychainService(type), account.identifier());
        return SocialAccount();
    }
    return account;
}

// The account must still be in the file, matched by identifier only; the keychain write then
// happens without the file lock.
bool SocialAccountStore::setCredential(const SocialAccount &account, const SocialCredential &credential)
{
    if (!accountWithIdentifier(account.identifier()))
        return false;
    return Keychain::shared().setSecret(keychainService(account.accountType()), account.identifier(), encodeCredential(credential));
}

// Matches by identifier only. The file change comes first, under the lock. The secret is removed
// after the lock is released, and only when the account was found and the file was written, so a
// failed write leaves both sides unchanged.
bool SocialAccountStore::removeAccount(const SocialAccount &account)
{
    {
        std::lock_guard<std::mutex> lock(fileMutex);
        Contents contents = read();
        const qsizetype before = contents.accounts.size();
        contents.accounts.removeIf([&](const SocialAccount &a) { return a.identifier() == account.identifier(); });
        if (contents.accounts.size() == before || !write(contents))
            return false;
    }
    Keychain::shared().removeSecret(keychainService(account.accountType()), account.identifier());
    return true;
}

// An invalid account is answered without asking the keychain; a stored secret whose token decodes
// empty counts as none.
std::optional<SocialCredential> SocialAccountStore::credentialForAccount(const SocialAccount &account) const
{
    if (!account.isValid())
        return std::nullopt;
    const std::optional<QString> stored = Keychain::shared().secret(keychainService(account.accountType()), account.identifier());
    if (!stored)
        return std::nullopt;
    const SocialCredential credential = decodeCredential(*stored);
    if (credential.isEmpty())
        return std::nullopt;
    return credential;
}

// Builds the key an answer is remembered under. Permissions are sorted and deduplicated, so order
// and repeats make no new key. Facebook with app id 123, permissions publish, email, email and
// audience Friends gives "<bundle id>|facebook|123|email,publish|friends". Twitter ignores the
// options and gives "<bundle id>|twitter".
QString SocialAccountStore::accessKey(SocialAccountType type, const SocialAccessOptions &options)
{
    QStringList permissions = options.permissions;
    permissions.sort();
    permissions.removeDuplicates();
    QStringList parts{Bundle::main().bundleIdentifier(), socialAccountTypeName(type)};
    if (type == SocialAccountType::Facebook)
        parts << options.appId << permissions.join(QLatin1Char(',')) << audienceName(options.audience);
    return parts.join(QLatin1Char('|'));
}

std::optional<bool> SocialAccountStore::rememberedAccess(SocialAccountType type, const SocialAccessOptions &options) const
{
    std::lock_guard<std::mutex> lock(fileMutex);
    const QVariantMap access = read().access;
    const QString key = accessKey(type, options);
    if (!access.contains(key))
        return std::nullopt;
    return access.value(key).toBool();
}

// Overwrites any earlier answer under the key. When the file is not writable the answer is not
// kept, so the next request with the same key prompts again.
void SocialAccountStore::rememberAccess(const QString &key, bool granted)
{
    std::lock_guard<std::mutex> lock(fileMutex);
    Contents contents = read();
    contents.access.insert(key, granted);
    write(contents);
}

// Copies the map under the lock and parses the keys after releasing it. QVariantMap iterates in
// key order, which gives the stable order.
QList<SocialAccountStore::AccessEntry> SocialAccountStore::accessEntries() const
{
    QVariantMap access;
    {
        std::lock_guard<std::mutex> lock(fileMutex);
        access = read().access;
    }
    const QString ownIdentifier = Bundle::main().bundleIdentifier();
    const QString ownName = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    QList<AccessEntry> entries;
    for (auto it = access.constBegin(); it != access.constEnd(); ++it) {
        // The key is "<application>|<network>" and, for Facebook, "|<app id>|<permissions>|<audience>".
        const QStringList parts = it.key().split(QLatin1Char('|'));
        // value() returns an empty string for a missing part, so a short or foreign key fails the
        // network check here and is skipped.
        const std::optional<SocialAccountType> type = typeFromName(parts.value(1));
        if (!type)
            continue;
        AccessEntry entry;
        entry.key = it.key();
        entry.applicationIdentifier = parts.value(0);
        // Only this application's own identifier is replaced by its display name. Other
        // applications, or an empty display name, show the identifier.
        entry.applicationName = entry.applicationIdentifier == ownIdentifier && !ownName.isEmpty() ? ownName : entry.applicationIdentifier;
        entry.accountType = *type;
        if (*type == SocialAccountType::Facebook) {
            entry.options.appId = parts.value(2);
            // Empty parts are skipped, so an empty permission list reads back as no permissions
            // rather than one empty string.
            entry.options.permissions = parts.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
            entry.options.audience = audienceFromName(parts.value(4)).value_or(SocialAudience::Everyone);
        }
        entry.granted = it.value().toBool();
        entries.append(entry);
    }
    return entries;
}

// Changes only an answer that already exists and never creates a key; the result is false when the
// key is absent or the write fails.
bool SocialAccountStore::setAccess(const QString &key, bool granted)
{
    std::lock_guard<std::mutex> lock(fileMutex);
    Contents contents = read();
    if (!contents.access.contains(key))
        return false;
    contents.access.insert(key, granted);
    return write(contents);
}

// The function-local static is built once, even with concurrent first calls, and never deleted.
// Tasks from every store therefore share one serial order.
void SocialAccountStore::onWorker(std::function<void()> fn)
{
    // One worker for every store of the process; it lives as long as the process.
    static SerialQueue *worker = new SerialQueue(QStringLiteral("social account store"));
    worker->async(std::move(fn));
}

void SocialAccountStore::requestAccessToAccountsWithType(SocialAccountType type, const SocialAccessOptions &options,
                                                         AccessCompletion completion)
{
    // The captured shared pointer keeps the store alive until the completion has run.
    std::shared_ptr<SocialAccountStore> self = shared_from_this();
    onWorker([self, type, options, completion = std::move(completion)] {
        // Checked before the remembered answer: with no account of the network the answer is false
        // with ErrorAccountNotFound, even if an answer was remembered.
        if (self->accountsWithAccountType(type).isEmpty()) {
            completion(false, KDNError(ErrorDomain, ErrorAccountNotFound,
                                       QStringLiteral("No %1 account is set up.").arg(socialAccountTypeDisplayName(type))));
            return;
        }
        if (const std::optional<bool> remembered = self->rememberedAccess(type, options)) {
            completion(*remembered, std::nullopt);
            return;
        }
        SocialAccessRequest request;
        request.accountType = type;
        request.options = options;
        request.applicationName = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
        // The key is computed here, from the same inputs rememberedAccess used, so the answer is
        // stored where the next lookup will find it.
        const QString key = accessKey(type, options);
        // The prompter must be called on the main queue. Its answer is written to the file on the
        // main thread, under fileMutex, before the completion is queued back to the worker, so the
        // caller hears the answer only after it has been stored, when the file is writable.
        MainQueue::async([self, request, key, completion] {
            SocialAccessPrompter::shared().askForAccess(request, [self, key, completion](bool granted) {
                self->rememberAccess(key, granted);
                onWorker([completion, granted] { completion(granted, std::nullopt); });
            });
        });
    });
}

// Checks only what is on this machine, in this order: Failed with ErrorAccountNotFound when the
// identifier is gone from the file, even if a keychain secret remains; Rejected with
// ErrorCredentialNotFound when no usable credential is stored; otherwise Renewed.
void SocialAccountStore::renewCredentialsForAccount(const SocialAccount &account, RenewCompletion completion)
{
    std::shared_ptr<SocialAccountStore> self = shared_from_this();
    onWorker([self, account, completion = std::move(completion)] {
        if (!self->accountWithIdentifier(account.identifier())) {
            completion(RenewResult::Failed, KDNError(ErrorDomain, ErrorAccountNotFound, QStringLiteral("The account is no longer set up.")));
            return;
        }
        if (!self->credentialForAccount(account)) {
            completion(RenewResult::Rejected,
                       KDNError(ErrorDomain, ErrorCredentialNotFound, QStringLiteral("The account holds no credential.")));
            return;
        }
        completion(RenewResult::Renewed, std::nullopt);
    });
}
