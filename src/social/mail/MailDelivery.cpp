#include "social/mail/MailDelivery.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "social/mail/MailDraftHandOff.h"
#include "social/mail/SmtpMailSender.h"

#include <QThreadPool>

const QString MailDelivery::ErrorDomain = QStringLiteral("com.kordavent.social.mail");

bool MailDelivery::usesSmtp()
{
    return SmtpSettings::load().has_value();
}

void MailDelivery::deliver(const MailMessage &message, Completion completion)
{
    const std::optional<SmtpSettings> smtp = SmtpSettings::load();
    MailMessage outgoing = message;
    if (smtp && outgoing.from.isEmpty())
        outgoing.from = smtp->from;
    QThreadPool::globalInstance()->start([outgoing, smtp, completion = std::move(completion)] {
        const auto finish = [completion](MailComposeResult result, std::optional<KDNError> error) {
            MainQueue::async([completion, result, error] { completion(result, error); });
        };
        const MimeMessage::Result mime = MimeMessage::build(outgoing);
        if (mime.bytes.isEmpty()) {
            finish(MailComposeResult::Failed, KDNError(ErrorDomain, ErrorInvalidMessage, mime.error));
            return;
        }
        if (smtp) {
            const SmtpMailSender::Result sent = SmtpMailSender::send(*smtp, outgoing.from, outgoing.to, mime.bytes);
            if (sent.accepted) {
                finish(MailComposeResult::Sent, std::nullopt);
            } else {
                ConsoleLog::log(QStringLiteral("Mail: not delivered: %1").arg(sent.error));
                finish(MailComposeResult::Failed, KDNError(ErrorDomain, ErrorDeliveryFailed, sent.error));
            }
            return;
        }
        const std::optional<QString> path = MailDraftHandOff::saveDraft(mime.bytes);
        if (!path) {
            finish(MailComposeResult::Failed, KDNError(ErrorDomain, ErrorDraftNotSaved, QStringLiteral("The draft could not be saved.")));
            return;
        }
        MainQueue::async([path = *path, completion] {
            if (!MailDraftOpener::shared().openDraft(path))
                ConsoleLog::log(QStringLiteral("Mail: no mail program took the draft %1").arg(path));
            completion(MailComposeResult::Saved, std::nullopt);
        });
    });
}
