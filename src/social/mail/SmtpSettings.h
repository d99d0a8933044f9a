#pragma once
// Where mail is delivered, from the application's settings ("mail.smtp.*", overridable in the data
// folder) and the keychain layer:
//   mail.smtp.host       the server; without it there is no SMTP delivery (drafts instead)
//   mail.smtp.port       465 for "tls", 587 for "starttls" when not given
//   mail.smtp.security   "tls" (TLS from the start) or "starttls" (upgrade required); any other
//                        value leaves SMTP off: mail never travels in the clear
//   mail.smtp.user       the login; its password is the keychain secret ("pulsory.mail.smtp", user)
//   mail.smtp.from       the sender address (the user when not given)
//   mail.smtp.caFile     an extra certificate authority file (a self-hosted server's); optional
// Any thread.
#include <QString>

#include <optional>

struct SmtpSettings {
    enum class Security { Tls, StartTls };

    static const QString kKeychainService; // "pulsory.mail.smtp"

    QString host;
    int port = 0;
    Security security = Security::Tls;
    QString user;
    QString password;
    QString from;
    QString caFile;

    // The settings when SMTP delivery is configured, else none.
    static std::optional<SmtpSettings> load();
};
