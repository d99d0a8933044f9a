#pragma once
// The in-app mail composer, in place of a phone's: recipients and subject to edit (each shown from
// its start), the HTML body shown read-only (no scripts, nothing fetched), the attachments listed,
// Cancel and Send. Send builds the MIME message and delivers it (MailDelivery): "sent" only when an
// SMTP server accepted it, "saved" when it became a draft for the desktop's mail program. The
// delegate hears the result and closes the composer itself.
//
// A mail that cannot be sent (an address or header refused, an SMTP or TLS error) is not lost: the
// composer stays open with it and an alert "Cannot Send Mail" gives the reason and, when the
// server was the trouble, "Save Draft". A draft that no mail program took is still "saved", and an
// alert first says in which folder it lies. Cancel while a mail is under way stops it if the server
// has not accepted it yet and then reports "cancelled"; if it was too late, the result is "sent".
//
// Main thread; the delivery's answer comes back through a call bound to the composer's lifetime.
#include "network/engine/KDNError.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "social/mail/MailDelivery.h"

#include <optional>

class Button;
class Label;
class MailComposeViewController;
class NavigationBar;
class TextField;
class View;
class WebView;

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result,
                                                std::optional<KDNError> error) = 0;
};

class MailComposeViewController : public ViewController {
    Q_OBJECT
public:
    // A desktop can always compose: without SMTP settings Send saves a draft.
    static bool canSendMail() { return true; }

    explicit MailComposeViewController(QObject *parent = nullptr);

    MailComposeViewControllerDelegate *mailComposeDelegate() const { return m_delegate.get(); }
    void setMailComposeDelegate(MailComposeViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    void setToRecipients(const QStringList &recipients);
    void setSubject(const QString &subject);
    void setMessageBody(const QString &body, bool isHTML);
    void addAttachmentData(const QByteArray &data, const QString &mimeType, const QString &fileName);
    // The mail as the fields now hold it.
    MailMessage message() const;

    void send();
    // Saves the mail as a draft for the desktop's mail program, whatever the SMTP settings.
    void saveDraft();
    void cancel();
    bool isSending() const { return m_sending; }

    NavigationBar *navigationBar() const { return m_navigationBar; }
    TextField *toField() const { return m_toField; }
    TextField *subjectField() const { return m_subjectField; }
    WebView *bodyView() const { return m_bodyView; }
    Label *attachmentsLabel() const { return m_attachmentsLabel; }
    Label *deliveryLabel() const { return m_deliveryLabel; }
    Button *sendButton() const { return m_sendButton; }
    Button *cancelButton() const { return m_cancelButton; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void finish(MailComposeResult result, std::optional<KDNError> error);
    void setSending(bool sending);
    // Sends or saves (`start`) the mail as the fields hold it, unless a delivery is under way.
    void startDelivery(std::shared_ptr<MailDelivery::Handle> (*start)(const MailMessage &, MailDelivery::Completion));
    void deliveryEnded(MailComposeResult result, std::optional<KDNError> error);
    void sendFailed(const std::optional<KDNError> &error);
    static void showFromStart(TextField *field, const QString &text);

    WeakDelegate<MailComposeViewControllerDelegate> m_delegate;
    MailMessage m_message;
    bool m_bodyIsHTML = true;
    bool m_sending = false;
    bool m_cancelRequested = false;
    std::shared_ptr<MailDelivery::Handle> m_delivery;

    NavigationBar *m_navigationBar = nullptr;
    Label *m_toLabel = nullptr;
    Label *m_subjectLabel = nullptr;
    TextField *m_toField = nullptr;
    TextField *m_subjectField = nullptr;
    QList<View *> m_separators;
    Label *m_attachmentsLabel = nullptr;
    Label *m_deliveryLabel = nullptr;
    WebView *m_bodyView = nullptr;
    Button *m_sendButton = nullptr;
    Button *m_cancelButton = nullptr;
};
