#pragma once
// What the mail composer's Send does: builds the MIME message, then delivers it through SMTP when
// SMTP settings exist ("sent" only when the server accepted it, "failed" otherwise), or saves it as
// a draft and hands it to the desktop's mail program ("saved", never "sent"). `saveDraft` saves a
// draft whatever the settings (the composer offers it when sending failed). A draft that no mail
// program took is still "saved", with the error ErrorDraftNotOpened that names its file.
//
// A delivery can be cancelled while it runs: an SMTP transfer stops unless the whole message has
// reached the server already (see SmtpMailSender), a draft not yet written is not written. The
// result then says what happened: "cancelled", or "sent"/"saved" when it was too late to stop.
//
// The completion runs on the main queue; the delivery itself on a worker thread.
#include "network/engine/KDNError.h"
#include "social/mail/MailMessage.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The composer's results, numbered as the phone's (callers test for "sent").
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailDelivery {
public:
    static const QString ErrorDomain; // "com.kordavent.social.mail"
    enum ErrorCode { ErrorInvalidMessage = 1, ErrorDeliveryFailed = 2, ErrorDraftNotSaved = 3, ErrorDraftNotOpened = 4 };

    using Completion = std::function<void(MailComposeResult result, std::optional<KDNError> error)>;

    // A running delivery; any thread may cancel it.
    class Handle {
    public:
        void cancel() { m_cancelled = true; }
        bool isCancelled() const { return m_cancelled.load(); }
        const std::atomic<bool> *flag() const { return &m_cancelled; }

    private:
        std::atomic<bool> m_cancelled{false};
    };

    static std::shared_ptr<Handle> deliver(const MailMessage &message, Completion completion);
    static std::shared_ptr<Handle> saveDraft(const MailMessage &message, Completion completion);
    // Whether Send delivers through SMTP (otherwise it saves a draft).
    static bool usesSmtp();
};
