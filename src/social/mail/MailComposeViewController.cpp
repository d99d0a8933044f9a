/*
 * A mail composer screen. Its setters record a MailMessage that is shown once the view has loaded,
 * and viewDidLoad builds a bar with Cancel and Send, To and Subject fields, an attachments line, a
 * delivery note and a read-only HTML body, which viewDidLayoutSubviews stacks top to bottom. Send
 * and Save Draft both go through startDelivery, which hands MailDelivery a snapshot of the message
 * holding the fields' current text. When the delivery ends, deliveryEnded either shows an alert
 * and keeps the composer, or tells the delegate through finish, which is left to close it. While a
 * delivery runs, m_sending blocks a second one and Cancel only asks the delivery to stop.
 */
#include "social/mail/MailComposeViewController.h"

#include "common/KDHelper.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/WebViewDelegate.h"
#include "social/login/KDSTexts.h"
#include "social/mail/SmtpSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <utility>

namespace {
constexpr int kRowHeight = 44;
constexpr int kMargin = 10;
// Fields start at kMargin + kLabelWidth, which is 74, to the right of their labels.
constexpr int kLabelWidth = 64;

// The body is shown, never navigated: every link is refused.
class ReadOnlyBody : public QObject, public WebViewDelegate {
public:
    using QObject::QObject;
    bool webViewShouldStartLoadWithRequest(WebView *, const QUrl &, NavigationType type) override
    {
        // Other navigation types pass, including the load of the HTML string itself.
        return type != NavigationType::LinkClicked;
    }
};
}

MailComposeViewController::MailComposeViewController(QObject *parent)
    : ViewController(parent)
{
}

void MailComposeViewController::setToRecipients(const QStringList &recipients)
{
    // The message is always updated; the field is updated only once the view exists, so this works
    // both before and after the view loads.
    m_message.to = recipients;
    if (m_toField)
        showFromStart(m_toField, recipients.join(QStringLiteral(", ")));
}

void MailComposeViewController::setSubject(const QString &subject)
{
    m_message.subject = subject;
    if (m_subjectField)
        showFromStart(m_subjectField, subject);
}

void MailComposeViewController::showFromStart(TextField *field, const QString &text)
{
    // A filled field shows the beginning of its text, as a form does before the user edits it.
    field->setText(text);
    // Moving the cursor to position 0 scrolls a long text back to its beginning.
    field->lineEdit()->setCursorPosition(0);
}

void MailComposeViewController::setMessageBody(const QString &body, bool isHTML)
{
    m_bodyIsHTML = isHTML;
    // A plain body travels as HTML built from its escaped text.
    m_message.htmlBody = isHTML ? body : QStringLiteral("<p>") + body.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p>");
    if (m_bodyView)
        m_bodyView->loadHTMLString(m_message.htmlBody, QUrl());
}

void MailComposeViewController::addAttachmentData(const QByteArray &data, const QString &mimeType, const QString &fileName)
{
    // The argument order differs: the attachment takes data, file name, then MIME type.
    m_message.attachments.append(KDSMailAttachment(data, fileName, mimeType));
}

MailMessage MailComposeViewController::message() const
{
    MailMessage message = m_message;
    // Once the view exists, the fields' text wins over the stored values. For example, "a@x, b@y,"
    // gives the two addresses "a@x" and "b@y".
    if (m_toField) {
        message.to.clear();
        for (const QString &address : m_toField->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
            message.to << address.trimmed();
    }
    if (m_subjectField)
        message.subject = m_subjectField->text();
    return message;
}

void MailComposeViewController::viewDidLoad()
{
    View *root = view();
    root->setBackgroundColor(Qt::white);

    m_navigationBar = new NavigationBar(root);
    auto *item = new NavigationItem();
    item->setParent(this);
    // The title is the subject known at load time, or "New Message" when there is none.
    item->setTitle(m_message.subject.isEmpty() ? KDSLocalizedString(QStringLiteral("New Message")) : m_message.subject);
    m_cancelButton = new Button(nullptr, Button::RoundedRect);
    m_cancelButton->setTitle(KDSLocalizedString(QStringLiteral("Cancel")));
    m_cancelButton->setFont(Font::boldSystemFont(12));
    m_cancelButton->setContentEdgeInsets(QMargins(6, 0, 6, 0));
    m_cancelButton->addAction([this] { cancel(); });
    m_sendButton = new Button(nullptr, Button::RoundedRect);
    m_sendButton->setTitle(KDSLocalizedString(QStringLiteral("Send")));
    m_sendButton->setFont(Font::boldSystemFont(12));
    m_sendButton->setContentEdgeInsets(QMargins(8, 0, 8, 0));
    m_sendButton->addAction([this] { send(); });
    item->setLeftBarButtonItem(new BarButtonItem(m_cancelButton));
    item->setRightBarButtonItem(new BarButtonItem(m_sendButton));
    m_navigationBar->setItems(item, nullptr);

    const auto rowLabel = [&](const QString &text) {
        auto *label = new Label(root);
        label->setText(text);
        label->setFont(Font::systemFont(15));
        label->setTextColor(QColor(120, 120, 128));
        return label;
    };
    m_toLabel = rowLabel(KDSLocalizedString(QStringLiteral("To:")));
    m_subjectLabel = rowLabel(KDSLocalizedString(QStringLiteral("Subject:")));
    m_toField = new TextField(root);
    m_toField->setKeyboardType(TextField::KeyboardTypeEmailAddress);
    m_subjectField = new TextField(root);
    for (TextField *field : {m_toField, m_subjectField})
        field->setFont(Font::systemFont(15));
    // Fills the new fields from what the setters stored before the view loaded.
    showFromStart(m_toField, m_message.to.join(QStringLiteral(", ")));
    showFromStart(m_subjectField, m_message.subject);
    // Three separators: index 0 under To, index 1 under Subject, and index 2 above the body.
    for (int i = 0; i < 3; ++i) {
        auto *line = new View(root);
        line->setBackgroundColor(QColor(210, 210, 216));
        m_separators.append(line);
    }

    m_attachmentsLabel = new Label(root);
    m_attachmentsLabel->setNumberOfLines(0);
    m_attachmentsLabel->setFont(Font::systemFont(13));
    m_attachmentsLabel->setTextColor(QColor(60, 60, 70));
    QStringList names;
    for (const KDSMailAttachment &attachment : std::as_const(m_message.attachments))
        names << QStringLiteral("%1 (%2)").arg(attachment.fileName(), KDHelper::stringForNumberOfBytes(attachment.data().size()));
    m_attachmentsLabel->setText(names.isEmpty() ? QString()
                                                : Format::formatOr(KDSLocalizedString(QStringLiteral("Attachments: %@")),
                                                                   {names.join(QStringLiteral(", "))}, QString()));
    // Hidden when there are no attachments, so the layout then gives it no space.
    m_attachmentsLabel->setHidden(names.isEmpty());

    m_deliveryLabel = new Label(root);
    m_deliveryLabel->setNumberOfLines(0);
    m_deliveryLabel->setFont(Font::systemFont(12));
    m_deliveryLabel->setTextColor(QColor(130, 130, 138));
    const std::optional<SmtpSettings> smtp = SmtpSettings::load();
    // Saved SMTP settings mean Send delivers through their host; without them the note says Send
    // saves a draft.
    m_deliveryLabel->setText(smtp ? Format::formatOr(KDSLocalizedString(QStringLiteral("Send delivers it through %@.")), {smtp->host}, QString())
                                  : KDSLocalizedString(QStringLiteral("Send saves it as a draft for your mail program.")));

    m_bodyView = new WebView(root);
    // The delegate is parented to the composer, so it is destroyed along with it.
    m_bodyView->setDelegate(new ReadOnlyBody(this));
    m_bodyView->loadHTMLString(m_message.htmlBody, QUrl());
}

void MailComposeViewController::viewDidLayoutSubviews()
{
    // Before viewDidLoad there is nothing to lay out.
    if (!m_navigationBar)
        return;
    const QRect bounds = view()->bounds();
    m_navigationBar->setFrame(QRect(0, 0, bounds.width(), NavigationBar::kHeight));
    int y = NavigationBar::kHeight;
    const int fieldLeft = kMargin + kLabelWidth;
    for (const auto &[label, field] : {std::pair{m_toLabel, m_toField}, std::pair{m_subjectLabel, m_subjectField}}) {
        label->setFrame(QRect(kMargin, y, kLabelWidth, kRowHeight));
        // Each field is inset 7 from the top and bottom of its 44-high row, which makes it 30
        // high.
        field->setFrame(QRect(fieldLeft, y + 7, bounds.width() - fieldLeft - kMargin, kRowHeight - 14));
        y += kRowHeight;
        // After the first row y is the bar height plus 44, which picks separator 0; after the
        // second row it is plus 88, which picks separator 1.
        m_separators[y == NavigationBar::kHeight + kRowHeight ? 0 : 1]->setFrame(QRect(0, y - 1, bounds.width(), 1));
    }
    const int textWidth = bounds.width() - 2 * kMargin;
    if (!m_attachmentsLabel->isHidden()) {
        const int height = m_attachmentsLabel->sizeThatFits(QSize(textWidth, 200)).height();
        m_attachmentsLabel->setFrame(QRect(kMargin, y + 6, textWidth, height));
        // The attachments label gets 6 above it and 6 below it.
        y += height + 12;
    }
    const int deliveryHeight = m_deliveryLabel->sizeThatFits(QSize(textWidth, 100)).height();
    m_deliveryLabel->setFrame(QRect(kMargin, y + 4, textWidth, deliveryHeight));
    y += deliveryHeight + 8;
    m_separators[2]->setFrame(QRect(0, y - 1, bounds.width(), 1));
    // The body takes the rest of the height, clamped at zero for a short view.
    m_bodyView->setFrame(QRect(0, y, bounds.width(), std::max(0, bounds.height() - y)));
}

void MailComposeViewController::send()
{
    startDelivery(&MailDelivery::deliver);
}

void MailComposeViewController::saveDraft()
{
    startDelivery(&MailDelivery::saveDraft);
}

void MailComposeViewController::startDelivery(std::shared_ptr<MailDelivery::Handle> (*start)(const MailMessage &, MailDelivery::Completion))
{
    // A press while a delivery runs is ignored.
    if (m_sending)
        return;
    setSending(true);
    // The handle is kept in m_delivery so that cancel can reach it.
    m_delivery = start(message(), bindToLifetime(this, [this](MailComposeResult result, std::optional<KDNError> error) {
                           deliveryEnded(result, error);
                       }));
}

void MailComposeViewController::cancel()
{
    // When no delivery runs, Cancel reports Cancelled to the delegate straight away.
    if (!m_sending) {
        finish(MailComposeResult::Cancelled, std::nullopt);
        return;
    }
    // Under way: stopped if the server has not taken the mail yet; the delivery's end tells which.
    m_cancelRequested = true;
    // Disabled until the delivery ends, when setSending re-enables it.
    m_cancelButton->setEnabled(false);
    if (m_delivery)
        m_delivery->cancel();
}

void MailComposeViewController::setSending(bool sending)
{
    m_sending = sending;
    m_sendButton->setEnabled(!sending);
    m_cancelButton->setEnabled(true);
    // The handle is dropped only once the delivery has ended.
    if (!sending)
        m_delivery.reset();
}

void MailComposeViewController::deliveryEnded(MailComposeResult result, std::optional<KDNError> error)
{
    const bool cancelRequested = std::exchange(m_cancelRequested, false);
    setSending(false);
    // Only Failed turns into Cancelled. A Sent or Saved result that arrived despite the request is
    // reported as it is.
    if (result == MailComposeResult::Failed && cancelRequested)
        result = MailComposeResult::Cancelled; // nothing left the machine, and the user wanted out
    switch (result) {
    case MailComposeResult::Failed:
        sendFailed(error);
        return;
    case MailComposeResult::Saved:
        // For this code the error's description is taken as the draft's file path, and the alert
        // shows that file's folder. The delegate is told only after OK is pressed.
        if (error && error->code() == MailDelivery::ErrorDraftNotOpened) {
            // Saved, but nothing opened it: the user learns where it is before the composer goes.
            const QString message = Format::formatOr(
                KDSLocalizedString(QStringLiteral("No mail program opened the mail. It was saved as a draft in %@.")),
                {QDir::toNativeSeparators(QFileInfo(error->localizedDescription()).absolutePath())}, QString());
            AlertPresenter::present(Alert::alert(KDSLocalizedString(QStringLiteral("Mail Saved as Draft")), message,
                                                 KDSLocalizedString(QStringLiteral("OK")), {},
                                                 bindToLifetime(this, [this, error](int) { finish(MailComposeResult::Saved, error); })),
                                    view()->window());
            return;
        }
        break;
    case MailComposeResult::Cancelled:
    case MailComposeResult::Sent:
        break;
    }
    // Sent, Cancelled and a Saved result without that error reach the delegate at once.
    finish(result, error);
}

void MailComposeViewController::sendFailed(const std::optional<KDNError> &error)
{
    // The composer stays with the mail: the reason, and a draft when the server was the trouble.
    const bool draftPossible = error && error->domain() == MailDelivery::ErrorDomain && error->code() == MailDelivery::ErrorDeliveryFailed;
    QString reason = error ? error->localizedDescription() : QString();
    // The server wording is added only when the error has a description; otherwise a general text
    // is used.
    if (reason.isEmpty())
        reason = KDSLocalizedString(QStringLiteral("The mail could not be sent."));
    else if (draftPossible)
        reason = Format::formatOr(KDSLocalizedString(QStringLiteral("The mail server did not take the mail: %@")), {reason}, reason);
    AlertPresenter::present(Alert::alert(KDSLocalizedString(QStringLiteral("Cannot Send Mail")), reason, KDSLocalizedString(QStringLiteral("OK")),
                                         draftPossible ? QStringList{KDSLocalizedString(QStringLiteral("Save Draft"))} : QStringList(),
                                         bindToLifetime(this, [this](int index) {
                                             // Index 1 is "Save Draft", which exists only when a
                                             // draft is possible; after OK the composer stays open
                                             // with the mail.
                                             if (index == 1)
                                                 saveDraft();
                                         })),
                            view()->window());
}

void MailComposeViewController::finish(MailComposeResult result, std::optional<KDNError> error)
{
    // With no delegate nothing is reported and the composer stays on screen.
    if (MailComposeViewControllerDelegate *delegate = m_delegate.get())
        delegate->mailComposeControllerDidFinish(this, result, error);
}
