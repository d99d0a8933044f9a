/*
 * Reads the SMTP settings from the application settings and the password from the keychain. A
 * missing host or an unknown security value yields none, which makes mail fall back to drafts.
 */
#include "social/mail/SmtpSettings.h"

#include "platform/ConsoleLog.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"

const QString SmtpSettings::kKeychainService = QStringLiteral("pulsory.mail.smtp");

std::optional<SmtpSettings> SmtpSettings::load()
{
    const Settings &settings = Settings::shared();
    SmtpSettings smtp;
    smtp.host = settings.string(QStringLiteral("mail.smtp.host"));
    if (smtp.host.isEmpty())
        return std::nullopt;
    // Matched case-insensitively, with "tls" as the default; any other value switches SMTP off
    // with a log line.
    const QString security = settings.string(QStringLiteral("mail.smtp.security"), QStringLiteral("tls")).toLower();
    if (security == QLatin1String("tls")) {
        smtp.security = Security::Tls;
    } else if (security == QLatin1String("starttls")) {
        smtp.security = Security::StartTls;
    } else {
        ConsoleLog::log(QStringLiteral("Mail: SMTP security \"%1\" is not tls or starttls; SMTP delivery stays off").arg(security));
        return std::nullopt;
    }
    // The port defaults to 465 for Tls and 587 for StartTls.
    smtp.port = settings.value(QStringLiteral("mail.smtp.port"), smtp.security == Security::Tls ? 465 : 587).toInt();
    smtp.user = settings.string(QStringLiteral("mail.smtp.user"));
    if (!smtp.user.isEmpty())
        smtp.password = Keychain::shared().secret(kKeychainService, smtp.user).value_or(QString());
    smtp.from = settings.string(QStringLiteral("mail.smtp.from"), smtp.user);
    smtp.caFile = settings.string(QStringLiteral("mail.smtp.caFile"));
    return smtp;
}
