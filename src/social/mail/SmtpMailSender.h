#pragma once
// Delivers one MIME message over SMTP with libcurl (loaded with the first mail): TLS from the start ("smtps") or STARTTLS that
// must succeed, the server's certificate verified, login when a user is set, a connect and a total
// time-out. `send` blocks: call it on a worker thread. The message is accepted only when the server
// accepted every step up to the end of DATA.
#include "social/mail/SmtpSettings.h"

#include <QByteArray>
#include <QStringList>

class SmtpMailSender {
public:
    struct Result {
        bool accepted = false;
        QString error; // the reason when not accepted (never holds the password)
    };

    static constexpr long kConnectTimeoutSeconds = 15;
    static constexpr long kTimeoutSeconds = 120;

    static Result send(const SmtpSettings &settings, const QString &from, const QStringList &recipients, const QByteArray &message);
};
