/*
 * Exercises MailDelivery end to end against a local SmtpResponder. Each SMTP test points the
 * shared Settings at the responder's port with a chosen security mode and stores the account
 * password in the shared Keychain. It then calls MailDelivery::deliver and waits on its completion
 * callback. With SMTP configured, the tests check what reached the responder (envelope, login
 * user, headers, commands), and that refusals or a server offering no encryption end as Failed.
 * Without SMTP the message is written as an .eml draft and handed to the shared MailDraftOpener,
 * which the fixture swaps for a recorder in its constructor and restores in its destructor.
 */
#include "platform/Keychain.h"
#include "platform/MainQueue.h"
#include "platform/Settings.h"
#include "social/mail/MailDelivery.h"
#include "social/mail/MailDraftHandOff.h"
#include "social/mail/SmtpSettings.h"
#include "support/SmtpResponder.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Stands in for the shared draft opener: it records each path it is asked to open and reports
// success, so tests can see whether and where a draft was handed over.
class RecordingDraftOpener : public MailDraftOpener {
public:
    bool openDraft(const QString &path) override
    {
        opened << path;
        return true;
    }
    QStringList opened;
};

// Collects the outcome of one delivery callback. Until the callback runs, done stays false, result
// stays Cancelled and error stays empty.
struct Delivered {
    bool done = false;
    MailComposeResult result = MailComposeResult::Cancelled;
    std::optional<KDNError> error;
};

// One recipient, a subject, an HTML body and one PNG attachment; the tests later look for the
// recipient, the subject and the attachment file name in what arrives.
MailMessage sampleMail()
{
    MailMessage mail;
    mail.to = {"friend@example.com"};
    mail.subject = "My heart rate";
    mail.htmlBody = "<p>62 bpm</p>";
    mail.attachments = {KDSMailAttachment("chart", "chart.png", "image/png")};
    return mail;
}
}

class MailDeliveryTest : public ::testing::Test {
protected:
    // Keeps whatever opener was shared before, so the destructor can put it back after the test.
    MailDeliveryTest() { m_previousOpener = MailDraftOpener::setShared(opener); }
    ~MailDeliveryTest() override { MailDraftOpener::setShared(m_previousOpener); }

    void useSmtp(const SmtpResponder &responder, const QString &security)
    {
        // The user here must match the credentials each test gives the responder and the keychain
        // account name stored below.
        const QVariantMap smtp{{"host", "127.0.0.1"}, {"port", responder.port()}, {"security", security},
                               {"user", "runner@example.org"}, {"caFile", responder.certificateFile()}};
        // Replaces the shared Settings with the defaults merged with a mail.smtp map; usesSmtp()
        // reflects this, as the first test checks right after.
        Settings::setShared(std::make_shared<Settings>(
            Settings::merged(Settings::loadDefault()->values(), {{"mail", QVariantMap{{"smtp", smtp}}}})));
        // The password goes into the keychain under the SMTP service and user name, not into
        // Settings; the first test later checks that it never reaches the log.
        Keychain::shared().setSecret(SmtpSettings::kKeychainService, "runner@example.org", "s3cret-pass");
    }

    Delivered deliver(const MailMessage &mail)
    {
        Delivered delivered;
        // Capturing delivered by reference relies on the wait below keeping this frame alive until
        // the callback has run. The callback also checks that it runs on the main queue.
        MailDelivery::deliver(mail, [&](MailComposeResult result, std::optional<KDNError> error) {
            EXPECT_TRUE(MainQueue::isMain());
            delivered.result = result;
            delivered.error = error;
            delivered.done = true;
        });
        // Waits up to 30000 ms; on timeout the expectation fails and the partly filled Delivered
        // is returned with done still false.
        EXPECT_TRUE(waitUntil([&] { return delivered.done; }, 30000));
        return delivered;
    }

    TestEnvironment environment;
    std::shared_ptr<RecordingDraftOpener> opener = std::make_shared<RecordingDraftOpener>();

private:
    std::shared_ptr<MailDraftOpener> m_previousOpener;
};

TEST_F(MailDeliveryTest, AcceptedBySmtpIsSentOverStartTlsOrTls)
{
    // Sends the same mail once with a STARTTLS upgrade and once over TLS from the first byte;
    // security is the settings value matching each responder mode.
    for (const auto &[mode, security] : {std::pair{SmtpResponder::Mode::StartTls, QString("starttls")},
                                         std::pair{SmtpResponder::Mode::ImplicitTls, QString("tls")}}) {
        SmtpResponder responder(mode);
        responder.setCredentials("runner@example.org", "s3cret-pass");
        useSmtp(responder, security);
        EXPECT_TRUE(MailDelivery::usesSmtp());
        const Delivered delivered = deliver(sampleMail());
        // The streamed text names the mode and, when there is one, the error description, so a
        // failure shows why.
        EXPECT_EQ(delivered.result, MailComposeResult::Sent) << security.toStdString() << " "
                                                             << (delivered.error ? delivered.error->localizedDescription().toStdString() : "");
        const QList<SmtpResponder::Message> messages = responder.messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].from, "runner@example.org");
        EXPECT_EQ(messages[0].recipients, QStringList{"friend@example.com"});
        EXPECT_EQ(messages[0].user, "runner@example.org");
        // The CRLF before and after the subject means it must be a whole header line of its own.
        EXPECT_TRUE(messages[0].data.contains("\r\nSubject: My heart rate\r\n"));
        EXPECT_TRUE(messages[0].data.contains("From: runner@example.org"));
        // SMTP was used, so no draft may have been handed to the opener.
        EXPECT_TRUE(opener->opened.isEmpty());
        if (mode == SmtpResponder::Mode::StartTls) {
            EXPECT_TRUE(responder.commands().contains("STARTTLS"));
        }
    }
    // Checked after both modes, so neither run may have written the keychain password to the log.
    EXPECT_FALSE(environment.logContains("s3cret-pass"));
}

TEST_F(MailDeliveryTest, RefusedOrUnencryptedDeliveryFails)
{
    // Each case differs from a good send in one way: a refusal at the recipient or message stage,
    // a wrong password, or a server with no encryption while the settings ask for STARTTLS.
    const struct {
        const char *name;
        SmtpResponder::Mode mode;
        SmtpResponder::Refusal refusal;
        QString password;
    } cases[] = {
        {"recipient refused", SmtpResponder::Mode::StartTls, SmtpResponder::Refusal::Recipient, "s3cret-pass"},
        {"message refused", SmtpResponder::Mode::StartTls, SmtpResponder::Refusal::Message, "s3cret-pass"},
        {"login refused", SmtpResponder::Mode::StartTls, SmtpResponder::Refusal::None, "wrong"},
        {"server without encryption", SmtpResponder::Mode::PlainOnly, SmtpResponder::Refusal::None, "s3cret-pass"},
    };
    for (const auto &c : cases) {
        SmtpResponder responder(c.mode);
        responder.setCredentials("runner@example.org", c.password);
        responder.setRefusal(c.refusal);
        useSmtp(responder, "starttls");
        const Delivered delivered = deliver(sampleMail());
        EXPECT_EQ(delivered.result, MailComposeResult::Failed) << c.name;
        ASSERT_TRUE(delivered.error) << c.name;
        EXPECT_EQ(delivered.error->code(), MailDelivery::ErrorDeliveryFailed) << c.name;
        // No case may leave a stored message with the responder, not even the one refused only at
        // the message stage.
        EXPECT_TRUE(responder.messages().isEmpty()) << c.name;
        if (c.mode == SmtpResponder::Mode::PlainOnly) {
            // Against a server without encryption, the client must stop before any envelope
            // command or login.
            EXPECT_FALSE(responder.commands().join(' ').contains("MAIL FROM")) << "nothing travels in the clear";
            EXPECT_FALSE(responder.commands().contains("AUTH ...")) << "the password never travels in the clear";
        }
    }
}

TEST_F(MailDeliveryTest, WithoutSmtpTheDraftIsSavedAndHandedOver)
{
    // No useSmtp call here, so with the default settings delivery falls back to writing a draft.
    EXPECT_FALSE(MailDelivery::usesSmtp());
    const Delivered delivered = deliver(sampleMail());
    EXPECT_EQ(delivered.result, MailComposeResult::Saved);
    EXPECT_FALSE(delivered.error);
    ASSERT_EQ(opener->opened.size(), 1);
    const QString path = opener->opened[0];
    // The draft must sit under the hand-off drafts directory with an .eml suffix, and its headers
    // must use CRLF line ends.
    EXPECT_TRUE(path.startsWith(MailDraftHandOff::draftsDirectory()));
    EXPECT_TRUE(path.endsWith(".eml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    EXPECT_TRUE(contents.contains("To: friend@example.com\r\n"));
    EXPECT_TRUE(contents.contains("filename=\"chart.png\""));
    EXPECT_TRUE(contents.contains("\r\nX-Unsent: 1\r\n")) << "the mail program opens it for editing";

    // A message that cannot be built is a failure, and nothing is written.
    MailMessage broken = sampleMail();
    // A bare line feed in the subject cannot go into a header line, so building the message fails.
    broken.subject = "a\nb";
    const Delivered failed = deliver(broken);
    EXPECT_EQ(failed.result, MailComposeResult::Failed);
    EXPECT_EQ(failed.error->code(), MailDelivery::ErrorInvalidMessage);
    // Still one file: the earlier draft, with nothing added for the broken message.
    EXPECT_EQ(QDir(MailDraftHandOff::draftsDirectory()).entryList(QDir::Files).size(), 1);
    // The numeric values of the result enum are pinned, so reordering it breaks this test.
    EXPECT_EQ(int(MailComposeResult::Cancelled), 0);
    EXPECT_EQ(int(MailComposeResult::Saved), 1);
    EXPECT_EQ(int(MailComposeResult::Sent), 2);
    EXPECT_EQ(int(MailComposeResult::Failed), 3);
}

TEST_F(MailDeliveryTest, CancelStopsASendOrReportsItSentNeverBoth)
{
    // Cancel is issued while the responder holds the exchange. Before the recipient is answered,
    // the send stops as Cancelled. Once the whole message has been handed over at end of data, it
    // reports Sent. Neither case carries an error.
    const struct {
        const char *what;
        SmtpResponder::Hold cancelWhile;
        MailComposeResult result;
        int delivered;
    } cases[] = {
        {"waiting for the recipient's answer: stopped", SmtpResponder::Hold::Recipient, MailComposeResult::Cancelled, 0},
        {"the whole message handed over: sent", SmtpResponder::Hold::EndOfData, MailComposeResult::Sent, 1},
    };
    for (const auto &c : cases) {
        SmtpResponder responder(SmtpResponder::Mode::StartTls);
        responder.setCredentials("runner@example.org", "s3cret-pass");
        responder.holdAt(c.cancelWhile);
        useSmtp(responder, "starttls");
        Delivered delivered;
        // deliver returns a handle, and cancel() is reachable only through it, so it is kept here.
        const std::shared_ptr<MailDelivery::Handle> handle = MailDelivery::deliver(sampleMail(), [&](MailComposeResult result, std::optional<KDNError> error) {
            delivered.result = result;
            delivered.error = error;
            delivered.done = true;
        });
        // The order matters: wait until the responder pauses at the chosen point, cancel, and only
        // then release it, so the client gets the server's reply after cancelling.
        ASSERT_TRUE(waitUntil([&] { return responder.isHolding(); })) << c.what;
        handle->cancel();
        responder.release();
        ASSERT_TRUE(waitUntil([&] { return delivered.done; })) << c.what;
        EXPECT_EQ(delivered.result, c.result) << c.what;
        EXPECT_FALSE(delivered.error) << c.what;
        EXPECT_EQ(responder.messages().size(), c.delivered) << c.what;
    }
}
