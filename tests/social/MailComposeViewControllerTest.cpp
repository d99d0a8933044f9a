/*
 * Tests the mail composer that KDSMailHelper presents from a root view controller in a fresh
 * Window. Recorder stores each finish result and dismisses the composer. KeepDrafts replaces the
 * shared draft opener, so saved drafts are recorded, and whether a mail program takes them is
 * chosen by the test. Without SMTP settings, Send saves a draft; useSmtp points delivery at a
 * local SmtpResponder, whose refusals and holds drive the alert and cancel cases. Tests that read
 * or press alerts install a FakeAlertPresenter and restore the previous one at the end.
 */
#include "platform/Keychain.h"
#include "platform/MainQueue.h"
#include "platform/Settings.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxAlertPresenter.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "social/mail/KDSMailHelper.h"
#include "social/mail/MailComposeViewController.h"
#include "social/mail/MailDraftHandOff.h"
#include "social/mail/SmtpSettings.h"
#include "support/Screenshots.h"
#include "support/SmtpResponder.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {
// Recorder dismisses without animation, so the composer is gone as soon as a result is reported.
class Recorder : public QObject, public MailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result, std::optional<KDNError> error) override
    {
        results.append(result);
        lastError = error;
        controller->dismissViewControllerAnimated(false);
    }
    QList<MailComposeResult> results;
    std::optional<KDNError> lastError;
};

class KeepDrafts : public MailDraftOpener {
public:
    // Each draft path is recorded whatever the return value, and returning false makes the draft
    // look untaken by any mail program.
    bool openDraft(const QString &path) override
    {
        paths << path;
        return takes;
    }
    QStringList paths;
    bool takes = true; // whether a mail program takes the draft
};

// The script tag is HTML-escaped inside the body, so the rendered page must show it as text, as
// checked in the first test.
const QString kBody = "<html><body><h3>My heart rate</h3><p>" + QString("58 bpm <script>alert(1)</script>").toHtmlEscaped()
                    + "</p><p><a href=\"https://x.example/app\">Get the app</a></p></body></html>";
}

class MailComposeViewControllerTest : public ::testing::Test {
protected:
    MailComposeViewControllerTest()
    {
        // A duration scale of 0 lets presentations finish within the few update rounds in show.
        // The previous draft opener is kept so the destructor can restore it.
        Animator::shared().setDurationScale(0);
        m_previous = MailDraftOpener::setShared(drafts);
    }
    ~MailComposeViewControllerTest() override
    {
        // The window is destroyed and the main queue drained before the opener is restored, so
        // work queued while closing it still sees this test's opener.
        window.reset();
        drainMainQueue();
        MailDraftOpener::setShared(m_previous);
    }
    MailComposeViewController *show(const QList<KDSMailAttachment> &attachments = {})
    {
        // Each call replaces any earlier window, and with it the earlier composer.
        window = std::make_unique<Window>();
        auto *root = new ViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        MailComposeViewController *composer = KDSMailHelper::showSendMailDialogWithRecipient(
            QString("friend@example.com"), QString("My heart rate"), kBody, root, &recorder, attachments);
        EXPECT_TRUE(composer);
        // Several rounds of draining and animator updates let the presentation settle before the
        // composer is returned.
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
        return composer;
    }

    void useSmtp(const SmtpResponder &responder)
    {
        // The SMTP settings are merged into the default settings. The responder's certificate file
        // is passed as caFile, and the password goes to the keychain under the SMTP service for
        // that user.
        const QVariantMap smtp{{"host", "127.0.0.1"}, {"port", responder.port()}, {"security", "starttls"},
                               {"user", "runner@example.org"}, {"caFile", responder.certificateFile()}};
        Settings::setShared(std::make_shared<Settings>(
            Settings::merged(Settings::loadDefault()->values(), {{"mail", QVariantMap{{"smtp", smtp}}}})));
        Keychain::shared().setSecret(SmtpSettings::kKeychainService, "runner@example.org", "s3cret-pass");
    }

    // The one draft saved so far.
    QByteArray onlyDraft() const
    {
        EXPECT_EQ(drafts->paths.size(), 1);
        QFile draft(drafts->paths.value(0));
        // Returns an empty array when the draft cannot be opened, so the contains checks then fail
        // instead of crashing.
        return draft.open(QIODevice::ReadOnly) ? draft.readAll() : QByteArray();
    }

    TestEnvironment environment;
    // Null unless a test installs it as the shared presenter.
    std::shared_ptr<FakeAlertPresenter> alerts;
    Recorder recorder;
    std::shared_ptr<KeepDrafts> drafts = std::make_shared<KeepDrafts>();
    std::unique_ptr<Window> window;

private:
    std::shared_ptr<MailDraftOpener> m_previous;
};

TEST_F(MailComposeViewControllerTest, FilledByTheHelperAndSavedAsADraftWithoutSmtp)
{
    MailComposeViewController *composer = show({KDSMailAttachment(QByteArray(2048, 'x'), "chart.png", "image/png")});
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->toField()->text(), "friend@example.com");
    EXPECT_EQ(composer->subjectField()->text(), "My heart rate");
    EXPECT_EQ(composer->navigationBar()->topItem()->title(), "") << "the helper empties the title";
    EXPECT_TRUE(composer->attachmentsLabel()->text().startsWith("Attachments: chart.png"));
    // With no SMTP configured, the delivery label tells the user that Send saves a draft.
    EXPECT_EQ(composer->deliveryLabel()->text(), "Send saves it as a draft for your mail program.");
    ASSERT_TRUE(waitUntil([&] { return composer->bodyView()->pageText().contains("58 bpm"); }));
    EXPECT_TRUE(composer->bodyView()->pageText().contains("<script>")) << "escaped text shows as text";

    composer->subjectField()->setText("Edited subject");
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return !recorder.results.isEmpty(); }, 10000));
    // Without SMTP, even a successful hand-off is reported as Saved.
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Saved}) << "a draft is never reported as sent";
    const QByteArray contents = onlyDraft();
    EXPECT_TRUE(contents.contains("Subject: Edited subject\r\n"));
    EXPECT_TRUE(contents.contains("filename=\"chart.png\""));
}

TEST_F(MailComposeViewControllerTest, CancelIsReportedAndARefusedHeaderKeepsTheMailWithTheReason)
{
    MailComposeViewController *composer = show();
    ASSERT_TRUE(composer);
    composer->cancel();
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Cancelled});

    alerts = std::make_shared<FakeAlertPresenter>();
    const std::shared_ptr<AlertPresenter> previous = AlertPresenter::setShared(alerts);
    composer = show();
    // A CRLF in the To field would add a header, so building the mail is refused with an OK-only
    // alert, and the composer stays open with Send enabled and no draft written.
    composer->toField()->setText("friend@example.com\r\nBcc: many@example.com");
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Cannot Send Mail");
    EXPECT_EQ(alerts->lastOpenAlert()->message, "A header field holds a line break.");
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, QStringList{"OK"}) << "no draft of a mail that cannot be built";
    alerts->pressButtonWithTitle("OK");
    drainMainQueue();
    EXPECT_EQ(recorder.results.size(), 1) << "the composer stays with the mail";
    EXPECT_EQ(window->rootViewController()->presentedViewController(), composer);
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    EXPECT_TRUE(drafts->paths.isEmpty());
    AlertPresenter::setShared(previous);
}

TEST_F(MailComposeViewControllerTest, ASendTheServerRefusesStaysOpenAndCanBecomeADraft)
{
    alerts = std::make_shared<FakeAlertPresenter>();
    const std::shared_ptr<AlertPresenter> previous = AlertPresenter::setShared(alerts);
    SmtpResponder responder(SmtpResponder::Mode::StartTls);
    responder.setCredentials("runner@example.org", "s3cret-pass");
    // The responder refuses the recipient with a 550, and the alert must quote it and offer to
    // save a draft.
    responder.setRefusal(SmtpResponder::Refusal::Recipient);
    useSmtp(responder);
    MailComposeViewController *composer = show();
    ASSERT_TRUE(composer);
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 30000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Cannot Send Mail");
    EXPECT_TRUE(alerts->lastOpenAlert()->message.startsWith("The mail server did not take the mail: "));
    EXPECT_TRUE(alerts->lastOpenAlert()->message.contains("550")) << alerts->lastOpenAlert()->message.toStdString();
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, (QStringList{"OK", "Save Draft"}));
    EXPECT_TRUE(recorder.results.isEmpty()) << "the mail is not gone";

    // Choosing Save Draft ends the composer as Saved, writes a draft marked X-Unsent, and leaves
    // the responder with no delivered message.
    alerts->pressButtonWithTitle("Save Draft");
    ASSERT_TRUE(waitUntil([&] { return !recorder.results.isEmpty(); }, 10000));
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Saved});
    const QByteArray contents = onlyDraft();
    EXPECT_TRUE(contents.contains("To: friend@example.com\r\n"));
    EXPECT_TRUE(contents.contains("X-Unsent: 1\r\n"));
    EXPECT_TRUE(responder.messages().isEmpty());
    AlertPresenter::setShared(previous);
}

TEST_F(MailComposeViewControllerTest, CancelDuringASendEndsAsWhatHappened)
{
    // The responder is held either before the recipient is accepted or after the data ends.
    // Cancelling during a send is recorded but not reported, and the result follows whether the
    // server took the mail.
    const struct {
        const char *what;
        SmtpResponder::Hold cancelWhile;
        MailComposeResult result;
    } cases[] = {
        {"before the server took it", SmtpResponder::Hold::Recipient, MailComposeResult::Cancelled},
        {"after the server took it", SmtpResponder::Hold::EndOfData, MailComposeResult::Sent},
    };
    for (const auto &c : cases) {
        SmtpResponder responder(SmtpResponder::Mode::StartTls);
        responder.setCredentials("runner@example.org", "s3cret-pass");
        responder.holdAt(c.cancelWhile);
        useSmtp(responder);
        // Each case uses a new responder and a new window, and clears earlier results so that only
        // this case's report is compared.
        recorder.results.clear();
        MailComposeViewController *composer = show();
        ASSERT_TRUE(composer);
        composer->send();
        ASSERT_TRUE(waitUntil([&] { return responder.isHolding(); })) << c.what;
        composer->cancel();
        drainMainQueue();
        EXPECT_TRUE(recorder.results.isEmpty()) << c.what << ": the delivery's end decides";
        // Cancel is disabled while the delivery is pending, so it cannot be pressed twice.
        EXPECT_FALSE(composer->cancelButton()->isEnabled());
        responder.release();
        ASSERT_TRUE(waitUntil([&] { return !recorder.results.isEmpty(); })) << c.what;
        EXPECT_EQ(recorder.results, QList<MailComposeResult>{c.result}) << c.what;
        EXPECT_EQ(responder.messages().size(), c.result == MailComposeResult::Sent ? 1 : 0) << c.what;
    }
}

TEST_F(MailComposeViewControllerTest, ADraftNoMailProgramTookIsShownWhereItLies)
{
    alerts = std::make_shared<FakeAlertPresenter>();
    const std::shared_ptr<AlertPresenter> previous = AlertPresenter::setShared(alerts);
    // No mail program takes the draft, so the user is told where the file was saved, and Saved is
    // reported only after the alert is dismissed.
    drafts->takes = false;
    MailComposeViewController *composer = show();
    ASSERT_TRUE(composer);
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Mail Saved as Draft");
    EXPECT_EQ(alerts->lastOpenAlert()->message,
              "No mail program opened the mail. It was saved as a draft in " + QDir::toNativeSeparators(MailDraftHandOff::draftsDirectory()) + ".");
    EXPECT_TRUE(recorder.results.isEmpty()) << "the composer closes once the user has read it";
    alerts->pressButtonWithTitle("OK");
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Saved});
    EXPECT_TRUE(QFile::exists(drafts->paths.value(0)));
    AlertPresenter::setShared(previous);
}

TEST_F(MailComposeViewControllerTest, TheSubjectShowsItsBeginning)
{
    MailComposeViewController *composer = show();
    ASSERT_TRUE(composer);
    // A subject longer than the field must still show its start, with the cursor at position 0 and
    // the cursor rectangle within the first 10 pixels; the To field is checked the same way.
    composer->setSubject("Heart rate measurement with your smartphone camera: It works!");
    for (TextField *field : {composer->subjectField(), composer->toField()}) {
        QLineEdit *edit = field->lineEdit();
        EXPECT_EQ(edit->cursorPosition(), 0);
        EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 10) << "the first letters are in view";
    }
}

TEST_F(MailComposeViewControllerTest, PicturesAtBothSizes)
{
    screenshotsAtBothSizes("social-mail-composer", [&](const QSize &size) {
        // A 30000-byte attachment fills the attachments label for the picture, and the body must
        // keep more than a third of the screen height.
        MailComposeViewController *composer = show({KDSMailAttachment(QByteArray(30000, 'x'), "heart-rate-chart.png", "image/png")});
        EXPECT_TRUE(composer && waitUntil([&] { return composer->bodyView()->pageText().contains("58 bpm"); }));
        if (composer) {
            EXPECT_GT(composer->bodyView()->height(), size.height() / 3) << "the body keeps room on the short screen";
        }
        return checkedPicture(*window);
    });
}

TEST_F(MailComposeViewControllerTest, FailedMailPicturesAtBothSizes)
{
    // The real message-box presenter is used here so that the alert appears in the picture and its
    // size can be checked against the screen.
    const std::shared_ptr<AlertPresenter> previous = AlertPresenter::setShared(std::make_shared<MessageBoxAlertPresenter>());
    SmtpResponder responder(SmtpResponder::Mode::StartTls);
    responder.setCredentials("runner@example.org", "s3cret-pass");
    responder.setRefusal(SmtpResponder::Refusal::Recipient);
    useSmtp(responder);
    screenshotsAtBothSizes("social-mail-failed", [&](const QSize &size) {
        MailComposeViewController *composer = show();
        EXPECT_TRUE(composer);
        if (!composer)
            return checkedPicture(*window);
        composer->send();
        QMessageBox *box = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            box = window->findChild<QMessageBox *>();
            return box && box->isVisible();
        }, 30000));
        drainMainQueue();
        Picture picture = checkedPicture(*window);
        if (box) {
            // The box's rectangle, mapped into window coordinates, must lie inside the screen size
            // used for this picture.
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(QRect(box->mapTo(window.get(), QPoint(0, 0)), box->size())))
                << "the message fits on the screen";
            EXPECT_TRUE(box->informativeText().contains("550"));
        }
        return picture;
    });
    AlertPresenter::setShared(previous);
}
