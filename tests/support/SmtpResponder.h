#pragma once
// A small SMTP responder on 127.0.0.1 for the mail tests: it speaks ESMTP with STARTTLS (or TLS
// from the start), AUTH PLAIN and LOGIN, MAIL, RCPT, DATA and QUIT, refuses mail before the
// connection is encrypted, and records what it accepted. A test can make it refuse the login, a
// recipient or the message. Its certificate (for 127.0.0.1, self-signed, test-only) is written to a
// file that the client is told to trust.
//
// A test can also hold the answer at one point of the conversation (before answering RCPT, or
// after the message's end before answering it) until it releases it, to act while a client waits.
//
// One worker thread serves one connection at a time; public members are thread-safe. The
// destructor stops the worker (a held answer is let go).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSslSocket;

class SmtpResponder {
public:
    enum class Mode { StartTls, ImplicitTls, PlainOnly };
    enum class Refusal { None, Login, Recipient, Message };
    enum class Hold { None, Recipient, EndOfData };

    struct Message {
        QString from;
        QStringList recipients;
        QByteArray data; // the DATA section, dot-unstuffed, without the final "."
        QString user;    // who logged in
    };

    explicit SmtpResponder(Mode mode = Mode::StartTls);
    ~SmtpResponder();
    SmtpResponder(const SmtpResponder &) = delete;
    SmtpResponder &operator=(const SmtpResponder &) = delete;

    int port() const { return m_port; }
    QString certificateFile() const;
    void setCredentials(const QString &user, const QString &password);
    void setRefusal(Refusal refusal);
    // Holds the answer at `point` until `release` (once per call).
    void holdAt(Hold point);
    bool isHolding() const;
    void release();

    QList<Message> messages() const;
    // Commands received, in order (AUTH payloads shown as "AUTH ...").
    QStringList commands() const;

private:
    void run();
    void serve(QSslSocket &socket);
    // Waits here while a hold is set for `point`.
    void holdIfAsked(Hold point);

    Mode m_mode;
    QTemporaryDir m_dir;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_ready{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    Hold m_hold = Hold::None; // guarded by m_mutex
    bool m_holding = false;   // guarded by m_mutex
    QString m_user;      // guarded by m_mutex
    QString m_password;  // guarded by m_mutex
    Refusal m_refusal = Refusal::None; // guarded by m_mutex
    QList<Message> m_messages;         // guarded by m_mutex
    QStringList m_commands;            // guarded by m_mutex
};
