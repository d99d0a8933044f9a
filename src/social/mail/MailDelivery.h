#pragma once
// What the mail composer's Send does: builds the MIME message, then delivers it through SMTP when
// SMTP settings exist ("sent" only when the server accepted it, "failed" otherwise), or saves it as
// a draft and hands it to the desktop's mail program ("saved", never "sent"). The completion runs
// on the main queue; the delivery itself on a worker thread.
#include "network/engine/KDNError.h"
#include "social/mail/MailMessage.h"

#include <functional>
#include <optional>

// The composer's results, numbered as the phone's (callers test for "sent").
enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailDelivery {
public:
    static const QString ErrorDomain; // "com.kordavent.social.mail"
    enum ErrorCode { ErrorInvalidMessage = 1, ErrorDeliveryFailed = 2, ErrorDraftNotSaved = 3 };

    using Completion = std::function<void(MailComposeResult result, std::optional<KDNError> error)>;

    static void deliver(const MailMessage &message, Completion completion);
    // Whether Send delivers through SMTP (otherwise it saves a draft).
    static bool usesSmtp();
};
