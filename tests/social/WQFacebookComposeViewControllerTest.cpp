/*
 * Tests the compose sheet used for Facebook posts and tweets, both on its own and as presented by
 * a post over a root view controller in a window. The fixture zeroes the animation duration,
 * builds the window on demand and waits for the presented sheet to reach Appeared. settle turns
 * the main queue and the animator together. Completion handlers write into a SheetResult that the
 * waits poll, and the network server's recorded requests and the recording alert presenter show
 * what the sheet did. In teardown the window is released before the main queue is drained.
 */
#include "SocialTestSupport.h"

#include "QtWarningCapture.h"
#include "platform/Settings.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/post/KDSFacebookPost.h"
#include "social/post/KDSTwitterPost.h"
#include "support/Screenshots.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {
QImage picture()
{
    // A 120 by 90 solid image; the first attachment frame's image size is checked against it.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 60));
    return image;
}

struct SheetResult {
    // The completion handlers set done, and the waits poll it. status starts at Failed until a
    // handler writes it.
    bool done = false;
    KDSCompletionStatus status = KDSCompletionStatusFailed;
};
}

class WQFacebookComposeViewControllerTest : public SocialTest {
protected:
    // Scaling animation durations to zero lets presentations and dismissals complete within the
    // update calls the waits make.
    WQFacebookComposeViewControllerTest() { Animator::shared().setDurationScale(0); }
    ~WQFacebookComposeViewControllerTest() override
    {
        // The window is released before the drain, so work its teardown queues runs before the
        // base fixture restores the shared prompter and alert presenter.
        window.reset();
        drainMainQueue();
    }

    ViewController *showWindow()
    {
        // Each call replaces the window, destroying the previous one with its root. The returned
        // root is what posts present their sheet over.
        window = std::make_unique<Window>();
        auto *root = new ViewController();
        root->view()->setBackgroundColor(QColor(236, 238, 242));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        return root;
    }
    WQFacebookComposeViewController *shownSheet(ViewController *root)
    {
        WQFacebookComposeViewController *sheet = nullptr;
        // Polls until the root presents a compose sheet that has Appeared. It fails the
        // expectation and returns null if none appears within the wait.
        EXPECT_TRUE(waitUntil([&] {
            sheet = qobject_cast<WQFacebookComposeViewController *>(root->presentedViewController());
            return sheet && sheet->appearState() == ViewController::AppearState::Appeared;
        }));
        drainMainQueue();
        return sheet;
    }
    // Publishes the post through its sheet over `root`; answers the sheet once it has appeared.
    WQFacebookComposeViewController *publish(const std::shared_ptr<KDSPost> &post, ViewController *root, SheetResult &result)
    {
        // The handler captures result by reference, so result must outlive the post's completion.
        post->publishWithViewController(root, [&result](KDSCompletionStatus status, std::optional<KDNError>) {
            result.status = status;
            result.done = true;
        });
        return shownSheet(root);
    }
    // Presses Post and waits for the sheet to end.
    bool sendAndWait(WQFacebookComposeViewController *sheet, const SheetResult &result)
    {
        sheet->send();
        // send() starts the post. The wait then settles repeatedly, for up to 10 s, until the
        // handler sets done.
        return waitUntil([&] {
            settle();
            return result.done;
        }, 10000);
    }
    void settle()
    {
        // Four rounds let work queued by one drain or animation step be run by the next.
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
    }

    std::unique_ptr<Window> window;
};

TEST_F(WQFacebookComposeViewControllerTest, AttachmentsTextAndCharacterCount)
{
    WQFacebookComposeViewController sheet;
    // With no text and no attachments, the full 140 characters are available.
    EXPECT_EQ(sheet.charactersAvailable(), 140) << "empty text, no attachments";
    EXPECT_TRUE(sheet.addImage(picture()));
    // The sheet holds at most one image: a second addImage replaces the first, and a null image
    // removes it and returns false.
    EXPECT_TRUE(sheet.addImage(picture())) << "a second image replaces the first";
    EXPECT_EQ(sheet.attachmentsCount(), 1);
    // One image costs 20 characters: 140 - 20 = 120.
    EXPECT_EQ(sheet.charactersAvailable(), 120) << "one attachment and an empty text";
    EXPECT_FALSE(sheet.addImage(QImage())) << "no image removes the one held";
    EXPECT_EQ(sheet.attachmentsCount(), 0);
    EXPECT_TRUE(sheet.addURL("http://a.example"));
    // The second URL replaces the first, as the frames below show one link. addImageWithURL is
    // refused.
    EXPECT_TRUE(sheet.addURL("http://b.example"));
    EXPECT_TRUE(sheet.addImage(picture()));
    EXPECT_EQ(sheet.attachmentsCount(), 2);
    EXPECT_FALSE(sheet.addImageWithURL(QUrl("http://c.example/p.png")));
    EXPECT_TRUE(sheet.setInitialText("Resting 58"));
    // The link costs 22 and the image 20, which makes 42. "Resting 58" adds 10, leaving 140 - 42 -
    // 10 = 88.
    EXPECT_EQ(sheet.charactersAvailable(), 140 - 42 - 10);

    sheet.view()->setFrame(QRect(0, 0, 320, 548));
    sheet.view()->layoutIfNeeded();
    // Once the view has loaded, the content is fixed: text, image and removal calls return false
    // and change nothing.
    EXPECT_FALSE(sheet.setInitialText("later")) << "fixed once the view is loaded";
    EXPECT_FALSE(sheet.addImage(picture()));
    EXPECT_FALSE(sheet.removeAllImages());
    EXPECT_EQ(sheet.textView()->text(), "Resting 58");
    EXPECT_EQ(sheet.sendButton()->title(), "Post");
    EXPECT_EQ(sheet.cancelButton()->title(), "Cancel");

    // Portrait phone: the card and the attachment frames.
    EXPECT_EQ(sheet.cardView()->frame(), QRect(5, 25, 310, 189));
    EXPECT_EQ(sheet.cardHeaderLineView()->frame().top(), 41);
    EXPECT_EQ(sheet.sendButton()->frame().right() + 1, 310 - 8);
    EXPECT_EQ(sheet.cancelButton()->frame().left(), 8);
    EXPECT_EQ(sheet.textViewContainer()->frame().bottom() + 1, 189 - 30);
    EXPECT_EQ(sheet.textView()->width(), 310 - 72 - 10);
    EXPECT_FALSE(sheet.paperClipView()->isHidden());
    const auto frames = sheet.attachmentFrameViews();
    EXPECT_FALSE(frames[0]->isHidden());
    EXPECT_FALSE(frames[1]->isHidden());
    EXPECT_TRUE(frames[2]->isHidden()) << "frame 3 never shows with one image and one link";
    // The image takes frame 0 and lies flat. The link's picture takes frame 1, turned by -6, with
    // its centre offset by (-4, 5) from frame 0's centre.
    EXPECT_EQ(frames[0]->image().size(), QSizeF(120, 90)) << "the image first";
    EXPECT_EQ(frames[1]->image().name(), Image::named(WQFacebookComposeViewController::kURLAttachmentImageName).name());
    EXPECT_EQ(frames[0]->angle(), 0);
    EXPECT_EQ(frames[1]->angle(), -6);
    EXPECT_EQ(frames[1]->frame().center(), frames[0]->frame().center() + QPoint(-4, 5));

    // Landscape shortens the card to 150 and moves its top to -1.
    sheet.updateFramesForOrientation(Device::Orientation::LandscapeRight);
    EXPECT_EQ(sheet.cardView()->frame().height(), 150);
    EXPECT_EQ(sheet.cardView()->frame().top(), -1);

    // The count turns red and disables Post below zero; exactly 140 disables it too.
    sheet.textView()->setText(QString(200, 'x'));
    // setText is followed by an explicit updateCharacterCount so the checks see the count for 200
    // characters, which is below zero.
    sheet.updateCharacterCount();
    EXPECT_EQ(sheet.characterCountLabel()->textColor(), QColor::fromRgbF(0.64, 0.32, 0.32));
    EXPECT_FALSE(sheet.sendButton()->isEnabled());
}

TEST_F(WQFacebookComposeViewControllerTest, FacebookSheetSendsThroughTheBackgroundPostOrLetsTheUserTryAgain)
{
    const SocialAccount ann = addFacebookAccount("ann", "sheet-token");
    ViewController *root = showWindow();
    auto post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookPostOptions());
    post->setMessage(QString("My resting rate"));
    post->addURL("http://x.example/m/1");
    SheetResult result;
    post->publishWithViewController(root, [&](KDSCompletionStatus status, std::optional<KDNError>) {
        // The handler must run on the main thread. It stays uncalled while the sheet remains up
        // after a failed send.
        EXPECT_TRUE(MainQueue::isMain());
        result.status = status;
        result.done = true;
    });
    WQFacebookComposeViewController *sheet = shownSheet(root);
    ASSERT_TRUE(sheet);
    // The sheet works on its own copy of the post. The feed request at the end carries the text
    // edited in the sheet.
    EXPECT_NE(sheet->post(), post) << "the sheet keeps a copy";
    EXPECT_EQ(sheet->textView()->text(), "My resting rate");
    EXPECT_TRUE(sheet->gradientView());

    // The network refuses the token: the sheet stays, with the alert and the title back.
    network.expireFacebookToken("sheet-token");
    // With the token expired, the next send fails. While it is sending, the spinner runs and
    // Post's title is emptied.
    sheet->textView()->setText("Edited text");
    sheet->send();
    EXPECT_TRUE(sheet->sendSpinner()->isAnimating());
    EXPECT_EQ(sheet->sendButton()->title(), "");
    // The failure opens one alert that quotes the edited text and offers Cancel and Try Again.
    // Post is restored and enabled, and the caller's handler has not been called.
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Cannot Send Message");
    EXPECT_EQ(alerts->lastOpenAlert()->message, "The message, \"Edited text\" cannot be sent because the connection to Facebook failed.");
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, (QStringList{"Cancel", "Try Again"}));
    EXPECT_EQ(sheet->sendButton()->title(), "Post");
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_FALSE(result.done);

    // Try Again with a good token: posted, the sheet goes, the caller hears 3.
    network.addFacebookToken("sheet-token");
    // Try Again resends with the token accepted again. The handler then gets HandedOver and the
    // sheet is dismissed.
    alerts->pressButtonWithTitle("Try Again");
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return result.done;
    }, 10000));
    EXPECT_EQ(result.status, KDSCompletionStatusHandedOver);
    EXPECT_FALSE(root->presentedViewController());
    // The last feed request carries the edited message and the link added to the original post.
    const QList<TestServerRequest> posts = network.server().requestsTo("/graph/me/feed");
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(SocialNetworkServer::formValue(posts.last().body, "message"), "Edited text");
    EXPECT_EQ(SocialNetworkServer::formValue(posts.last().body, "link"), "http://x.example/m/1");
}

TEST_F(WQFacebookComposeViewControllerTest, PostHandlerCancelAndTwitterMode)
{
    addFacebookAccount("ann", "sheet-token");
    addTwitterAccount("tweeter", "tw", "tws");
    ViewController *root = showWindow();

    // A post handler receives the sheet's copy; the caller hears 4.
    auto post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookPostOptions());
    post->setMessage(QString("hi"));
    std::shared_ptr<KDSPost> handed;
    // With a post handler set, sending passes the sheet's copy of the post to it, and the
    // completion reports SentAndHandedOver.
    post->setPostHandler([&](std::shared_ptr<KDSPost> p) { handed = p; });
    SheetResult result;
    post->publishWithViewController(root, [&](KDSCompletionStatus status, std::optional<KDNError>) {
        result.status = status;
        result.done = true;
    });
    WQFacebookComposeViewController *sheet = shownSheet(root);
    ASSERT_TRUE(sheet);
    sheet->send();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return result.done;
    }, 10000));
    EXPECT_EQ(result.status, KDSCompletionStatusSentAndHandedOver);
    ASSERT_TRUE(handed);
    EXPECT_NE(handed, post);
    EXPECT_EQ(handed->message(), QString("hi"));

    // Cancel: 1, nothing sent.
    result = SheetResult();
    // The same post is published again with a fresh result. Cancelling calls the handler at once
    // with Failed.
    post->publishWithViewController(root, [&](KDSCompletionStatus status, std::optional<KDNError>) {
        result.status = status;
        result.done = true;
    });
    sheet = shownSheet(root);
    ASSERT_TRUE(sheet);
    sheet->cancel();
    settle();
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.status, KDSCompletionStatusFailed);

    // The tweet sheet: Send runs the Twitter background post; done is 3.
    auto tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
    // A tweet published with only a completion handler still shows its sheet over the window's
    // root, in Twitter mode, and the post keeps a pointer to that sheet.
    tweet->setMessage(QString("Measured 61 bpm"));
    result = SheetResult();
    tweet->publishWithCompletionHandler([&](KDSCompletionStatus status, std::optional<KDNError>) {
        result.status = status;
        result.done = true;
    });
    sheet = shownSheet(root);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->mode(), WQFacebookComposeViewController::Mode::Twitter);
    EXPECT_EQ(sheet->titleLabel()->text(), "Twitter");
    EXPECT_EQ(std::static_pointer_cast<KDSTwitterPost>(tweet)->composeViewController(), sheet);
    sheet->send();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return result.done;
    }, 10000));
    EXPECT_EQ(result.status, KDSCompletionStatusHandedOver);
    // Exactly one status update reaches the server, with the message in its status field.
    const QList<TestServerRequest> sent = network.server().requestsTo("/twitter/1.1/statuses/update.json");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "status"), "Measured 61 bpm");
    EXPECT_TRUE(logged("Preseting tweet sheet WQFacebookComposeViewController on view controller"));
}

// The sheet's title spans its title bar, as the phone's sheet lays it out: Cancel and Post stand
// over its ends, clear of the centred title.
const PictureAllowances kSheetLayout = PictureAllowances()
                                           .overlap(QStringLiteral("WQFacebookComposeViewController.titleLabel"), QStringLiteral("Button"),
                                                    QStringLiteral("the title spans the title bar under its buttons"))
                                           .outside(QStringLiteral("WQFacebookComposeViewController.paperClipView"),
                                                    QStringLiteral("the clip hangs 6 points over the card's right edge, 5 points "
                                                                   "in from the screen's"));

TEST_F(WQFacebookComposeViewControllerTest, PicturesAtBothSizes)
{
    addFacebookAccount("ann", "sheet-token");
    // Each size gets a fresh window. A label under the sheet shows the screen it covers.
    screenshotsAtBothSizes("social-compose-sheet", [&](const QSize &size) {
        ViewController *root = showWindow();
        auto *label = new Label(root->view());
        label->setText("The result screen");
        label->setFrame(QRect(20, 300, 280, 30));
        auto post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookPostOptions());
        post->setMessage(QString("My heart rate at rest: 58 bpm. Measured with the camera of my phone!"));
        post->addURL("http://x.example/m/1");
        post->addImage(picture());
        post->publishWithViewController(root, [](KDSCompletionStatus, std::optional<KDNError>) {});
        WQFacebookComposeViewController *sheet = shownSheet(root);
        settle();
        EXPECT_TRUE(sheet);
        if (sheet) {
            // The card's bottom must leave 216 points for the keyboard plus 20 more, and the paper
            // clip must end within the screen's width.
            EXPECT_LE(sheet->cardView()->frame().bottom(), size.height() - 20 - 216) << "the card stays above the keyboard";
            EXPECT_LE(sheet->paperClipView()->frame().right(), size.width());
        }
        return checkedPicture(*window, kSheetLayout);
    });
}

TEST_F(WQFacebookComposeViewControllerTest, OpeningTheSheetPrintsNoWarning)
{
    addFacebookAccount("ann", "sheet-token");
    ViewController *root = showWindow();
    // Warnings are captured from the moment the sheet is created. After settling, none may have
    // been printed, and the title bar image must already be painted.
    QtWarningCapture warnings;
    auto post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookPostOptions());
    post->setMessage(QString("Resting 58"));
    SheetResult result;
    WQFacebookComposeViewController *sheet = publish(post, root, result);
    ASSERT_TRUE(sheet);
    settle();
    EXPECT_TRUE(QtWarningCapture::warnings().isEmpty()) << QtWarningCapture::warnings().join('\n').toStdString();
    EXPECT_FALSE(sheet->navImage()->image().isNull()) << "the title bar is painted once the card has its width";
}

TEST_F(WQFacebookComposeViewControllerTest, TweetSheetCountsAndRefusesAnOverLongTweetWithItsReason)
{
    addTwitterAccount("tweeter", "tw", "tws");
    ViewController *root = showWindow();
    auto tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
    tweet->setMessage(QString("Measured 61 bpm"));
    tweet->addURL("https://x.example/m/1");
    SheetResult result;
    WQFacebookComposeViewController *sheet = publish(tweet, root, result);
    ASSERT_TRUE(sheet);
    // The text and " <link>": 140 - 15 - 22.
    EXPECT_EQ(sheet->characterCountLabel()->text(), "103");

    // Typing counts down, past zero in red.
    auto *editor = sheet->textView()->findChild<QPlainTextEdit *>();
    // Keys go to the text view's inner editor, so the count updates from real edits. The cursor
    // moves to the end first.
    ASSERT_TRUE(editor);
    editor->moveCursor(QTextCursor::End);
    // 104 more characters take the count from 103 to -1.
    QTest::keyClicks(editor, QString(104, 'x'));
    EXPECT_EQ(sheet->characterCountLabel()->text(), "-1");
    EXPECT_EQ(sheet->characterCountLabel()->textColor(), QColor::fromRgbF(0.64, 0.32, 0.32));

    // Sent anyway: the reason, and the sheet stays to be edited.
    sheet->send();
    // Sending an over-long tweet opens one alert with the reason. The sheet stays presented with
    // Post enabled, and no request reaches the server.
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Cannot Send Message");
    EXPECT_EQ(alerts->lastOpenAlert()->message, "The message contains more than 140 characters.");
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_TRUE(network.server().requestsTo("/twitter/1.1/statuses/update.json").isEmpty());
    alerts->pressButtonWithTitle("OK");

    // Shortened to exactly 140: sent.
    QTest::keyClick(editor, Qt::Key_Backspace);
    // One backspace brings the count to exactly 0, which is accepted: the tweet is sent once.
    EXPECT_EQ(sheet->characterCountLabel()->text(), "0");
    ASSERT_TRUE(sendAndWait(sheet, result));
    EXPECT_EQ(result.status, KDSCompletionStatusHandedOver);
    EXPECT_EQ(network.server().requestsTo("/twitter/1.1/statuses/update.json").size(), 1);
}

TEST_F(WQFacebookComposeViewControllerTest, ATweetWithoutConsumerCredentialsLeadsToTheAccount)
{
    addTwitterAccount("tweeter", "tw", "tws"); // added without the consumer
    const Settings &settings = Settings::shared();
    // The consumer key's secret is removed from the keychain, under the service and account names
    // read from settings. The Twitter account is left without consumer credentials.
    Keychain::shared().removeSecret(settings.string("social.twitter.consumerKeychainService"), settings.string("social.twitter.consumerKeyAccount"));
    ViewController *root = showWindow();
    auto tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
    tweet->setMessage(QString("Measured 61 bpm"));
    SheetResult result;
    WQFacebookComposeViewController *sheet = publish(tweet, root, result);
    ASSERT_TRUE(sheet);
    sheet->send();
    // The send fails with one alert offering Settings, and Post's title comes back. A further
    // drain shows that no second alert follows.
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Couldn't connect to Twitter");
    EXPECT_EQ(alerts->lastOpenAlert()->buttons, (QStringList{"OK", "Settings"}));
    EXPECT_EQ(sheet->sendButton()->title(), "Post");
    drainMainQueue();
    EXPECT_EQ(alerts->openCount(), 1) << "no \"connection failed\" besides";

    // Without any account the login's own alert is the only one.
    alerts->pressButtonWithTitle("OK");
    // With the account removed, the next send shows only the no-account alert, still the only one
    // open after five drains.
    store->removeAccount(store->accountsWithAccountType(SocialAccountType::Twitter).value(0));
    sheet->send();
    ASSERT_TRUE(waitUntil([&] { return alerts->openCount() == 1; }, 10000));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "No Twitter Account");
    for (int i = 0; i < 5; ++i)
        drainMainQueue();
    EXPECT_EQ(alerts->openCount(), 1);
}

TEST_F(WQFacebookComposeViewControllerTest, TweetSheetPicturesAtBothSizes)
{
    addTwitterAccount("tweeter", "tw", "tws");
    SheetResult result;
    screenshotsAtBothSizes("social-tweet-sheet", [&](const QSize &) {
        ViewController *root = showWindow();
        auto tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
        // The message has 69 characters, leaving 71. The count label must also lie inside the
        // card.
        tweet->setMessage(QString("My heart rate: 75 bpm (measurement 4 of 2), resting on average 58 bpm"));
        WQFacebookComposeViewController *sheet = publish(tweet, root, result);
        settle();
        EXPECT_TRUE(sheet);
        if (sheet) {
            EXPECT_EQ(sheet->characterCountLabel()->text(), "71");
            EXPECT_TRUE(sheet->cardView()->rect().contains(sheet->characterCountLabel()->geometry()));
        }
        return checkedPicture(*window, kSheetLayout);
    });
}
