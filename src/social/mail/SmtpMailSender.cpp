/*
 * Sends one message through libcurl's easy interface in a single blocking call. The library is
 * resolved once per process and the outcome is cached, failure included. `send` sets up one handle
 * with the URL, TLS demands, login, envelope and time-outs, then streams the message from memory
 * through readMessage. An Upload shared by the read and progress callbacks carries the cancel
 * flag. It also records whether the message was fully handed over, which decides between
 * "cancelled" and the server's answer.
 */
#include "social/mail/SmtpMailSender.h"

#include <QLibrary>

#include <curl/curl.h>

#include <cstring>

namespace {
// libcurl is loaded when the first mail is sent, not with the application: it and the libraries
// it needs would take their share of every start for a feature used now and then.
struct Curl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;

    // The library with every function resolved and globally initialised once, or none.
    static const Curl *shared()
    {
        // A function-local static is initialised once, even when several threads send at the same
        // time. A missing function or a failed global init is kept as null, so every later send
        // fails the same way without trying to load again.
        static const Curl *const loaded = [] () -> const Curl * {
            static QLibrary library(QStringLiteral("curl"), 4);
            static Curl curl;
            const auto resolve = [](const char *name) { return library.resolve(name); };
            curl.globalInit = reinterpret_cast<decltype(curl.globalInit)>(resolve("curl_global_init"));
            curl.easyInit = reinterpret_cast<decltype(curl.easyInit)>(resolve("curl_easy_init"));
            curl.easySetopt = reinterpret_cast<decltype(curl.easySetopt)>(resolve("curl_easy_setopt"));
            curl.easyPerform = reinterpret_cast<decltype(curl.easyPerform)>(resolve("curl_easy_perform"));
            curl.easyGetinfo = reinterpret_cast<decltype(curl.easyGetinfo)>(resolve("curl_easy_getinfo"));
            curl.easyStrerror = reinterpret_cast<decltype(curl.easyStrerror)>(resolve("curl_easy_strerror"));
            curl.easyCleanup = reinterpret_cast<decltype(curl.easyCleanup)>(resolve("curl_easy_cleanup"));
            curl.slistAppend = reinterpret_cast<decltype(curl.slistAppend)>(resolve("curl_slist_append"));
            curl.slistFreeAll = reinterpret_cast<decltype(curl.slistFreeAll)>(resolve("curl_slist_free_all"));
            if (!curl.globalInit || !curl.easyInit || !curl.easySetopt || !curl.easyPerform || !curl.easyGetinfo
                || !curl.easyStrerror || !curl.easyCleanup || !curl.slistAppend || !curl.slistFreeAll)
                return nullptr;
            if (curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
                return nullptr;
            return &curl;
        }();
        return loaded;
    }
};

struct Upload {
    // Not owned: points at the caller's message, which outlives the transfer.
    const QByteArray *data;
    qsizetype offset = 0;
    const std::atomic<bool> *cancelled = nullptr;
    // Set once libcurl has taken the whole message (it goes on to end it with "."): from then on
    // the server decides and a cancel waits for its answer (the mail may already be accepted).
    bool committed = false;
    // Set only by the callbacks when they stop the transfer for a cancel; `send` uses it to tell a
    // cancel apart from a network error.
    bool aborted = false;

    bool cancelRequested() const { return cancelled && cancelled->load(); }
};

size_t readMessage(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    // Once committed, a cancel is ignored here, because the whole message is already with libcurl.
    if (!upload->committed && upload->cancelRequested()) {
        upload->aborted = true;
        return CURL_READFUNC_ABORT;
    }
    // For a 100000-byte message read with 65536 bytes of room, the first call copies 65536 bytes
    // and the second copies 34464 and sets committed.
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(upload->data->size() - upload->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data->constData() + upload->offset, n);
    upload->offset += static_cast<qsizetype>(n);
    // A later call would find nothing left and return 0, which libcurl takes as end of data.
    if (upload->offset >= upload->data->size())
        upload->committed = true; // libcurl knows the size and asks no further: the final "." follows
    return n;
}

// Called by libcurl during the transfer (also while it waits for the server): a cancel stops it,
// unless the message has been handed over already.
int transferProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *upload = static_cast<Upload *>(userData);
    // Returning 0 lets the transfer go on; a nonzero value makes libcurl abort it with an error,
    // which `aborted` marks as a cancel.
    if (upload->committed || !upload->cancelRequested())
        return 0;
    upload->aborted = true;
    return 1;
}

QByteArray angleAddress(const QString &address)
{
    // SMTP's MAIL FROM and RCPT TO take angle-bracketed addresses; the address itself goes in
    // unchanged as UTF-8.
    return '<' + address.toUtf8() + '>';
}
}

SmtpMailSender::Result SmtpMailSender::send(const SmtpSettings &settings, const QString &from, const QStringList &recipients,
                                            const QByteArray &message, const std::atomic<bool> *cancelled)
{
    Result result;
    const Curl *lib = Curl::shared();
    // A library that failed to load gives null here and so reports the same error as a handle that
    // could not be made.
    CURL *curl = lib ? lib->easyInit() : nullptr;
    if (!curl) {
        result.error = QStringLiteral("The mail library could not start.");
        return result;
    }
    const QByteArray url = (settings.security == SmtpSettings::Security::Tls ? QByteArray("smtps://") : QByteArray("smtp://"))
                         + settings.host.toUtf8() + ':' + QByteArray::number(settings.port);
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray sender = angleAddress(from);
    const QByteArray caFile = settings.caFile.toUtf8();
    // The recipient list, upload and errorBuffer are locals that libcurl keeps pointers to, so
    // they must live until easyPerform returns.
    curl_slist *rcpt = nullptr;
    for (const QString &recipient : recipients)
        rcpt = lib->slistAppend(rcpt, angleAddress(recipient).constData());
    Upload upload{&message};
    upload.cancelled = cancelled;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    lib->easySetopt(curl, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS may be spoken, whatever the URL holds.
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server refuses STARTTLS, instead of going on
    // unencrypted.
    lib->easySetopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // Peer verification checks the certificate chain; host level 2 also requires the certificate
    // to name the host.
    lib->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        lib->easySetopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Login is attempted only with a user; the password may be empty if the keychain had none.
    if (!user.isEmpty()) {
        lib->easySetopt(curl, CURLOPT_USERNAME, user.constData());
        lib->easySetopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    lib->easySetopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    lib->easySetopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    lib->easySetopt(curl, CURLOPT_READFUNCTION, readMessage);
    lib->easySetopt(curl, CURLOPT_READDATA, &upload);
    lib->easySetopt(curl, CURLOPT_UPLOAD, 1L);
    // The known size lets libcurl stop reading once the message is out, which the committed flag
    // in readMessage relies on.
    lib->easySetopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    lib->easySetopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, which matters because it runs on a
    // worker thread.
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, transferProgress);
    lib->easySetopt(curl, CURLOPT_XFERINFODATA, &upload);
    // Without this, the progress function is never called, and a cancel while connecting or while
    // waiting for the server would go unnoticed.
    lib->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = lib->easyPerform(curl);
    if (code == CURLE_OK) {
        result.accepted = true;
    } else if (upload.aborted) {
        result.cancelled = true;
        result.error = QStringLiteral("Cancelled before the server accepted the mail.");
    } else {
        long response = 0;
        // The response code stays 0 when no server reply arrived, such as after a connect failure.
        lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response);
        result.error = QStringLiteral("%1 (server reply %2)")
                           .arg(QString::fromUtf8(errorBuffer[0] ? errorBuffer : lib->easyStrerror(code)))
                           .arg(response);
    }
    // Frees the list once the transfer is over, and the handle last.
    lib->slistFreeAll(rcpt);
    lib->easyCleanup(curl);
    return result;
}
