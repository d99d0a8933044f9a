#pragma once
// Opens the mail composer filled with one recipient, a subject, an HTML body and attachments,
// presented over a screen; the caller is the composer's delegate and closes it. Nothing is shown
// when mail cannot be composed. Main thread.
#include "social/mail/KDSMailAttachment.h"

#include <QList>
#include <QString>

#include <optional>

class MailComposeViewController;
class MailComposeViewControllerDelegate;
class ViewController;

class KDSMailHelper {
public:
    // Answers the composer shown (null when none).
    static MailComposeViewController *showSendMailDialogWithRecipient(const std::optional<QString> &recipient,
                                                                      const std::optional<QString> &subject,
                                                                      const std::optional<QString> &body, ViewController *viewController,
                                                                      MailComposeViewControllerDelegate *delegate,
                                                                      const QList<KDSMailAttachment> &attachments = {});
};
