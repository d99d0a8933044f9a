#pragma once
// Secrets (passwords, access tokens) by service and account. Secrets never reach a file in clear
// text: the desktop's secret service keeps them, or, when none runs, memory only (they are then
// lost when the process ends, and a console line says so once).
//
// `shared()` is chosen on first use (`createDefault`); tests install a `MemoryKeychain` with
// `setShared`. Every member is thread-safe and synchronous.
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

class Keychain {
public:
    virtual ~Keychain() = default;
    virtual bool setSecret(const QString &service, const QString &account, const QString &secret) = 0;
    virtual std::optional<QString> secret(const QString &service, const QString &account) = 0;
    virtual bool removeSecret(const QString &service, const QString &account) = 0;
    // Whether what it keeps outlives the process (a secret service does; memory does not).
    virtual bool isPersistent() const { return false; }

    static Keychain &shared();
    static void setShared(std::shared_ptr<Keychain> keychain);
    // The secret service when one answers on the session bus, memory otherwise.
    static std::shared_ptr<Keychain> createDefault();
};

class MemoryKeychain : public Keychain {
public:
    bool setSecret(const QString &service, const QString &account, const QString &secret) override;
    std::optional<QString> secret(const QString &service, const QString &account) override;
    bool removeSecret(const QString &service, const QString &account) override;
    bool isPersistent() const override { return false; }

private:
    std::mutex m_mutex;
    std::map<std::pair<QString, QString>, QString> m_secrets; // guarded by m_mutex
};

// The desktop's secret service (Secret Service or KWallet) through QtKeychain, never with its
// clear-text fallback. Each call waits for its job with a time-out.
class SecretServiceKeychain : public Keychain {
public:
    bool setSecret(const QString &service, const QString &account, const QString &secret) override;
    std::optional<QString> secret(const QString &service, const QString &account) override;
    bool removeSecret(const QString &service, const QString &account) override;
    bool isPersistent() const override { return true; }

    // Whether a secret service answers on the session bus.
    static bool isAvailable();
};
