#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "social/mail/KDSMailHelper.h"
#include "social/mail/MailComposeViewController.h"
#include "social/mail/MailDraftHandOff.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {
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
    bool openDraft(const QString &path) override
    {
        paths << path;
        return true;
    }
    QStringList paths;
};

const QString kBody = "<html><body><h3>My heart rate</h3><p>" + QString("58 bpm <script>alert(1)</script>").toHtmlEscaped()
                    + "</p><p><a href=\"https://x.example/app\">Get the app</a></p></body></html>";
}

class MailComposeViewControllerTest : public ::testing::Test {
protected:
    MailComposeViewControllerTest()
    {
        Animator::shared().setDurationScale(0);
        m_previous = MailDraftOpener::setShared(drafts);
    }
    ~MailComposeViewControllerTest() override
    {
        window.reset();
        drainMainQueue();
        MailDraftOpener::setShared(m_previous);
    }
    MailComposeViewController *show(const QList<KDSMailAttachment> &attachments = {})
    {
        window = std::make_unique<Window>();
        auto *root = new ViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        MailComposeViewController *composer = KDSMailHelper::showSendMailDialogWithRecipient(
            QString("friend@example.com"), QString("My heart rate"), kBody, root, &recorder, attachments);
        EXPECT_TRUE(composer);
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
        return composer;
    }

    TestEnvironment environment;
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
    EXPECT_EQ(composer->deliveryLabel()->text(), "Send saves it as a draft for your mail program.");
    ASSERT_TRUE(waitUntil([&] { return composer->bodyView()->pageText().contains("58 bpm"); }));
    EXPECT_TRUE(composer->bodyView()->pageText().contains("<script>")) << "escaped text shows as text";

    composer->subjectField()->setText("Edited subject");
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return !recorder.results.isEmpty(); }, 10000));
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Saved}) << "a draft is never reported as sent";
    ASSERT_EQ(drafts->paths.size(), 1);
    QFile draft(drafts->paths[0]);
    ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
    const QByteArray contents = draft.readAll();
    EXPECT_TRUE(contents.contains("Subject: Edited subject\r\n"));
    EXPECT_TRUE(contents.contains("filename=\"chart.png\""));
}

TEST_F(MailComposeViewControllerTest, CancelAndRefusedHeadersAreReported)
{
    MailComposeViewController *composer = show();
    ASSERT_TRUE(composer);
    composer->cancel();
    EXPECT_EQ(recorder.results, QList<MailComposeResult>{MailComposeResult::Cancelled});

    composer = show();
    composer->toField()->setText("friend@example.com\r\nBcc: many@example.com");
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return recorder.results.size() == 2; }, 10000));
    EXPECT_EQ(recorder.results.last(), MailComposeResult::Failed);
    EXPECT_TRUE(drafts->paths.isEmpty());
}

TEST_F(MailComposeViewControllerTest, PicturesAtBothSizes)
{
    screenshotsAtBothSizes("social-mail-composer", [&](const QSize &size) {
        MailComposeViewController *composer = show({KDSMailAttachment(QByteArray(30000, 'x'), "heart-rate-chart.png", "image/png")});
        EXPECT_TRUE(composer && waitUntil([&] { return composer->bodyView()->pageText().contains("58 bpm"); }));
        if (composer) {
            EXPECT_GT(composer->bodyView()->height(), size.height() / 3) << "the body keeps room on the short screen";
        }
        return window->snapshot();
    });
}
