/*
 * Fills a new mail composer from optional recipient, subject and body plus attachments, presents
 * it over the given screen and returns it. The delegate is set before anything else, and the
 * composer is discarded when there is no screen or mail cannot be sent.
 */
#include "social/mail/KDSMailHelper.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "social/mail/MailComposeViewController.h"

MailComposeViewController *KDSMailHelper::showSendMailDialogWithRecipient(const std::optional<QString> &recipient,
                                                                          const std::optional<QString> &subject,
                                                                          const std::optional<QString> &body, ViewController *viewController,
                                                                          MailComposeViewControllerDelegate *delegate,
                                                                          const QList<KDSMailAttachment> &attachments)
{
    auto *composer = new MailComposeViewController();
    composer->setMailComposeDelegate(delegate);
    // The composer is made before this check, so a refused composer is released with deleteLater
    // and null is returned.
    if (!MailComposeViewController::canSendMail() || !viewController) {
        composer->deleteLater();
        return nullptr;
    }
    if (recipient)
        composer->setToRecipients({*recipient});
    if (subject)
        composer->setSubject(*subject);
    // The body is always passed as HTML.
    if (body)
        composer->setMessageBody(*body, true);
    for (const KDSMailAttachment &attachment : attachments)
        composer->addAttachmentData(attachment.data(), attachment.mimeType(), attachment.fileName());
    viewController->presentViewController(composer, true);
    // These are set after presenting; clearing the top item's title leaves the bar without a
    // title.
    composer->navigationBar()->setTintColor(Qt::black);
    if (NavigationItem *item = composer->navigationBar()->topItem())
        item->setTitle(QString());
    return composer;
}
