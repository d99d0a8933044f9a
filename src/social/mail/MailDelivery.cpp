/*
 * Runs a mail on the global thread pool along one of two paths. With SMTP settings, `deliver`
 * builds the message and sends it through SmtpMailSender. Without them, or through `saveDraft`, it
 * builds a draft, writes it and offers it to the shared opener. Each path returns its Handle
 * before any work starts, and a cancel on that handle reaches the worker. Every result reaches the
 * completion through the main queue.
 */
#include "social/mail/MailDelivery.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "social/mail/MailDraftHandOff.h"
#include "social/mail/SmtpMailSender.h"

#include <QThreadPool>

const QString MailDelivery::ErrorDomain = QStringLiteral("com.kordavent.social.mail");

namespace {
using Completion = MailDelivery::Completion;

// Posts the call so that the completion runs on the main queue, whichever thread finished the
// work.
void finishOnMain(const Completion &completion, MailComposeResult result, std::optional<KDNError> error)
{
    MainQueue::async([completion, result, error] { completion(result, error); });
}

// Writes the draft and hands it to the mail program (on the main queue, where openers run).
void writeDraft(const MailMessage &message, const std::shared_ptr<MailDelivery::Handle> &handle, const Completion &completion)
{
    const MimeMessage::Result mime = MimeMessage::build(message, MimeMessage::Kind::Draft);
    if (mime.bytes.isEmpty()) {
        finishOnMain(completion, MailComposeResult::Failed, KDNError(MailDelivery::ErrorDomain, MailDelivery::ErrorInvalidMessage, mime.error));
        return;
    }
    // Cancel is checked only once, before writing: a later cancel no longer stops the draft, which
    // then ends as "saved".
    if (handle->isCancelled()) {
        finishOnMain(completion, MailComposeResult::Cancelled, std::nullopt);
        return;
    }
    const std::optional<QString> path = MailDraftHandOff::saveDraft(mime.bytes);
    if (!path) {
        finishOnMain(completion, MailComposeResult::Failed,
                     KDNError(MailDelivery::ErrorDomain, MailDelivery::ErrorDraftNotSaved, QStringLiteral("The draft could not be saved.")));
        return;
    }
    // Openers are called on the main queue, so the completion can run there directly.
    MainQueue::async([path = *path, completion] {
        if (MailDraftOpener::shared().openDraft(path)) {
            completion(MailComposeResult::Saved, std::nullopt);
            return;
        }
        ConsoleLog::log(QStringLiteral("Mail: no mail program took the draft %1").arg(path));
        // An unopened draft still counts as saved; the error carries its path so the user can be
        // told where it lies.
        completion(MailComposeResult::Saved, KDNError(MailDelivery::ErrorDomain, MailDelivery::ErrorDraftNotOpened, path));
    });
}
}

bool MailDelivery::usesSmtp()
{
    // Uses the same test as `deliver`, so an empty host or an unknown security value means drafts.
    return SmtpSettings::load().has_value();
}

std::shared_ptr<MailDelivery::Handle> MailDelivery::deliver(const MailMessage &message, Completion completion)
{
    const std::optional<SmtpSettings> smtp = SmtpSettings::load();
    if (!smtp)
        return saveDraft(message, std::move(completion));
    // Only a message without a sender takes the settings' from-address; the caller's message is
    // left unchanged.
    MailMessage outgoing = message;
    if (outgoing.from.isEmpty())
        outgoing.from = smtp->from;
    auto handle = std::make_shared<Handle>();
    QThreadPool::globalInstance()->start([outgoing, smtp = *smtp, handle, completion = std::move(completion)] {
        const MimeMessage::Result mime = MimeMessage::build(outgoing);
        if (mime.bytes.isEmpty()) {
            finishOnMain(completion, MailComposeResult::Failed, KDNError(ErrorDomain, ErrorInvalidMessage, mime.error));
            return;
        }
        // The task's own copy of the handle keeps the flag alive while the transfer polls it.
        const SmtpMailSender::Result sent = SmtpMailSender::send(smtp, outgoing.from, outgoing.to, mime.bytes, handle->flag());
        if (sent.accepted) {
            finishOnMain(completion, MailComposeResult::Sent, std::nullopt);
        } else if (sent.cancelled) {
            finishOnMain(completion, MailComposeResult::Cancelled, std::nullopt);
        } else {
            ConsoleLog::log(QStringLiteral("Mail: not delivered: %1").arg(sent.error));
            finishOnMain(completion, MailComposeResult::Failed, KDNError(ErrorDomain, ErrorDeliveryFailed, sent.error));
        }
    });
    return handle;
}

std::shared_ptr<MailDelivery::Handle> MailDelivery::saveDraft(const MailMessage &message, Completion completion)
{
    auto handle = std::make_shared<Handle>();
    QThreadPool::globalInstance()->start([message, handle, completion = std::move(completion)] { writeDraft(message, handle, completion); });
    return handle;
}
