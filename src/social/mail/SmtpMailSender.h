#pragma once
// Delivers one MIME message over SMTP with libcurl (loaded with the first mail): TLS from the start ("smtps") or STARTTLS that
// must succeed, the server's certificate verified, login when a user is set, a connect and a total
// time-out. `send` blocks: call it on a worker thread. The message is accepted only when the server
// accepted every step up to the end of DATA.
//
// Cancelling (the flag, set from any thread) stops the transfer at once while the message has not
// been handed over completely: the server then never sees its end and accepts nothing. Once the
// whole message is out, the server's answer decides, so a mail is never both cancelled and
// delivered.
#include "social/mail/SmtpSettings.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>

class SmtpMailSender {
public:
    struct Result {
        bool accepted = false;
        bool cancelled = false; // stopped by the flag before the server could accept it
        QString error;          // the reason when not accepted (never holds the password)
    };

    static constexpr long kConnectTimeoutSeconds = 15;
    static constexpr long kTimeoutSeconds = 120;

    static Result send(const SmtpSettings &settings, const QString &from, const QStringList &recipients, const QByteArray &message,
                       const std::atomic<bool> *cancelled = nullptr);
};
