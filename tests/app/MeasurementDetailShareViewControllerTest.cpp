// The share bar: the measurement's facts, the mail's text and the preview picture; the Facebook and
// Twitter channels through the compose sheet against the test server (the maker's post contents)
// and the networks' stand-in; Google+; the bar's picture at both screen sizes.
#include "app/detail/MeasurementDetailShareViewController.h"

#include "ViewTestSupport.h"
#include "app/MainStoryboard.h"
#include "app/detail/MeasureDetailViewController.h"
#include "app/tools/Tools.h"
#include "common/ZTKActivityIndicator.h"
#include "database/StoreTestFixture.h"
#include "network/engine/KDNetworkEngine.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "social/SocialTestSupport.h"
#include "social/accounts/SocialAccountsViewController.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/mail/MailComposeViewController.h"
#include "social/mail/MailDraftHandOff.h"
#include "social/mail/SmtpSettings.h"
#include "social/post/KDSPost.h"
#include "support/Screenshots.h"
#include "support/SmtpResponder.h"
#include "support/SocialNetworkServer.h"
#include "support/TestServer.h"
#include "support/Wait.h"

#include <QImage>

using Measurement = KDDatabaseHeartRateMeasurement;

namespace {
// Drafts stay in the test's folder instead of reaching the desktop's mail program.
class KeepDrafts : public MailDraftOpener {
public:
    // Records the path and reports success, so the mail flow treats the draft as opened while
    // nothing outside the test is launched.
    bool openDraft(const QString &path) override
    {
        paths << path;
        return true;
    }
    // Every path handed over, in order; the mail test expects exactly one, from its case without
    // SMTP settings.
    QStringList paths;
};

// The maker's post-content paths; tests enqueue replies on them and count requests to them, so
// they must match the paths the bar asks for.
const QString kPostContentFacebook = QStringLiteral("/socialMedia/v2/sportSession/facebook");
const QString kPostContentTwitter = QStringLiteral("/socialMedia/v2/sportSession/twitter");
}

// Each test gets a fresh user and an empty event record. The bar built by bar() is held through a
// QPointer, so teardown deletes it only while it still exists.
class MeasurementDetailShareViewControllerTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The store fixture comes first; the user is created in it afterwards.
        StoreTest::SetUp();
        user = KDDatabaseUser::createEntity();
        // Cleared so each test's event expectations see only its own presses.
        RecordedEvents::shared().clear();
    }
    void TearDown() override
    {
        // The window goes first, so the controllers it holds are released before the bar. Deleting
        // a null pointer does nothing, so a bar already deleted by a test is harmless here.
        // Draining the main queue then runs work queued by those deletions while the user and the
        // store still exist.
        window.reset();
        delete share.data();
        drainMainQueue();
        user.reset();
        StoreTest::TearDown();
    }

    // Builds a heart-rate measurement at a fixed time and attaches it to the current user. Tests
    // pass type 2 for the user's resting measurements. An empty server id stands for a measurement
    // that was not uploaded, which the facts report as session id 0.
    Measurement::Ptr add(int rate, std::optional<int> type, const QString &notes = QString(), std::optional<qint64> serverId = {})
    {
        Measurement::Ptr m = Measurement::createEntity();
        m->setHeartRateValue(rate);
        m->setMeasurementType(type);
        m->setNotes(notes);
        m->setServerId(serverId);
        m->setDate(QDateTime(QDate(2013, 5, 3), QTime(8, 5)));
        user->addHeartRateMeasurement(m);
        return m;
    }

    // Replaces share with a new controller without deleting the previous one, so tests that build
    // several bars delete each one themselves. The user is set before the measurement, and the
    // view is 320 wide and as tall as the detail screen's share bar.
    MeasurementDetailShareViewController *bar(const Measurement::Ptr &measurement)
    {
        share = new MeasurementDetailShareViewController();
        share->setCurrentUser(user);
        share->setMeasurementToShare(measurement);
        share->view()->setFrame(QRect(0, 0, 320, MeasureDetailViewController::kShareBarHeight));
        return share;
    }

    // Held for the whole test, so the application style sheet applies to every view built in it.
    ScopedApplicationStyleSheet sheet;
    KDDatabaseUser::Ptr user;
    QPointer<MeasurementDetailShareViewController> share;
    std::unique_ptr<Window> window;
};

TEST_F(MeasurementDetailShareViewControllerTest, FactsOfTheMeasurementAndTheUser)
{
    struct Case {
        QList<int> restingRates; // the user's other resting measurements
        std::optional<int> type;
        std::optional<qint64> serverId;
        int average;
        int count;
        quint64 sessionId;
    };
    // Case 2 traced: the two resting rates 60 and 64, plus this type-2 measurement of 61, sum to
    // 185; 185 / 3 = 61.67, which rounds to 62. The count of 3 covers all of the user's
    // measurements. In case 3 the untyped measurement is not resting, so the average is the single
    // 58, the count is 2 and the reported type is 0.
    const Case cases[] = {
        {{}, 1, std::nullopt, -1, 1, 0},          // no resting measurement: -1; not uploaded: 0
        {{60, 64}, 2, 4711, 62, 3, 4711},         // this one resting too: (60 + 64 + 61) / 3 rounded
        {{58}, std::nullopt, std::nullopt, 58, 2, 0}, // without a type: 0 (and not resting)
    };
    for (const Case &c : cases) {
        // A new user for each case, so earlier cases' measurements enter neither the average nor
        // the count.
        user = KDDatabaseUser::createEntity();
        for (int rate : c.restingRates)
            add(rate, 2);
        const Measurement::Ptr m = add(61, c.type, QString(), c.serverId);
        const KDNHeartRateMeasurementSocialMedia facts = bar(m)->socialMediaHRSummary();
        EXPECT_EQ(facts.heartRate, 61);
        EXPECT_EQ(facts.measurementType, c.type.value_or(0));
        EXPECT_EQ(facts.averageRestingHeartRate, c.average);
        EXPECT_EQ(facts.numberOfMeasurements, c.count);
        EXPECT_EQ(facts.sportSessionId, c.sessionId);
        // Deleted before the next case, because bar() overwrites share without freeing it.
        delete share.data();
    }
}

TEST_F(MeasurementDetailShareViewControllerTest, MailSubjectAndHtmlBody)
{
    // The whole link, not only its campaign, must end the body, so it is built with the same
    // campaign name the bar uses.
    const QString link = Tools::htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign("share_heartrate_measurement");
    EXPECT_TRUE(link.contains("utm_campaign=share_heartrate_measurement"));
    bar(add(72, 4));
    // Type 4 is written as "After Sport". With no resting measurement the body shows "-" where the
    // facts give -1.
    EXPECT_EQ(share->mailSubject(), "Heart rate measurement with your smartphone camera: It works!");
    EXPECT_EQ(share->mailBody(),
              "I just measured my heart rate with my smartphone camera using the Kordavent Pulsory. Here are my results:<br><br>"
              "Heart rate: 72<br>Measurement type: After Sport<br>Avg resting heart rate: -<br>Total measurements: 1<br><br>"
              "It works! Give it a try and download the Kordavent Pulsory for yourself today: "
                  + link);
    // The body is computed again on each call from the user's current measurements. A resting 58
    // added after the bar exists gives an average of 58 (this type-4 measurement is not resting)
    // and a total of 2.
    add(58, 2);
    EXPECT_TRUE(share->mailBody().contains("Avg resting heart rate: 58<br>Total measurements: 2"));
}

TEST_F(MeasurementDetailShareViewControllerTest, PreviewPictureCarriesTheRateInItsMiddle)
{
    bar(add(72, 1));
    // The ground picture at scale 1.0. The preview must have exactly its size, so drawing the
    // figure never rescales the picture.
    const QImage ground = Bundle::main().image(MeasurementDetailShareViewController::kPreviewImageName, 1.0);
    ASSERT_FALSE(ground.isNull());
    const QImage preview = share->facebookPreviewImageWithBeatsPerMinute(72);
    ASSERT_EQ(preview.size(), ground.size());
    // Kept as a picture of the run for visual inspection.
    saveScreenshot(preview, QStringLiteral("facebook_preview"));
    // Where the figure is drawn (the middle, raised by 8) the picture differs from its ground; dark
    // digits of the rate and the grey leading zero both appear.
    const AttributedString text = Tools::styledAttributedStringWithHeartRateValue(72, 28);
    // The figure's box is the size of the styled rate text at 28, centred and raised by 8. For
    // example, a 100×20 text on a 400×200 picture gives x from 150 and y from 90 − 8 = 82, widened
    // by 2 pixels on each side.
    const QRect area = QRect(int(preview.width() * 0.5 - text.size().width() * 0.5), int(preview.height() * 0.5 - text.size().height() * 0.5) - 8,
                             int(text.size().width()), int(text.size().height()))
                           .adjusted(-2, -2, 2, 2); // the glyphs' smoothing
    // Inside the box, dark counts pixels with little red and nearly equal red and blue. Grey
    // counts pixels near 194 grey but below 215 red, which matches the leading zero.
    int dark = 0;
    int grey = 0;
    int changedOutside = 0;
    for (int y = 0; y < preview.height(); ++y) {
        for (int x = 0; x < preview.width(); ++x) {
            const QColor p = preview.pixelColor(x, y);
            // Outside the box, any channel off by more than 2 counts as a change, and there must
            // be none: drawing stays within the text's box.
            if (!area.contains(x, y)) {
                const QColor g = ground.pixelColor(x, y);
                const int difference = std::max({std::abs(p.red() - g.red()), std::abs(p.green() - g.green()),
                                                 std::abs(p.blue() - g.blue()), std::abs(p.alpha() - g.alpha())});
                changedOutside += difference > 2 ? 1 : 0; // the semi-transparent corners round a little
                continue;
            }
            if (p.red() < 120 && std::abs(p.red() - p.blue()) < 20)
                ++dark;
            if (std::abs(p.red() - 194) < 20 && std::abs(p.green() - 194) < 20 && p.red() < 215)
                ++grey;
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_GT(grey, 10);
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(MeasurementDetailShareViewControllerTest, GooglePlusOnlyRecordsThePress)
{
    // Google+ only records its start. No sheet opens and the button is never marked shared.
    bar(add(72, 1));
    share->googlePlusButton()->click();
    EXPECT_EQ(RecordedEvents::shared().events(), QStringList{"Share.Heartrate.GooglePlus.Started"});
    EXPECT_FALSE(share->googlePlusButton()->isSelected());
}

TEST_F(MeasurementDetailShareViewControllerTest, BarLooksAtBothSizes)
{
    const Measurement::Ptr m = add(72, 1);
    screenPicturesAtBothSizes(
        QStringLiteral("share_bar"),
        [&] {
            // The bar at the bottom of an otherwise empty screen, one channel shared.
            auto *screen = new ViewController();
            auto *bar = new MeasurementDetailShareViewController(screen);
            bar->setCurrentUser(user);
            bar->setMeasurementToShare(m);
            screen->addChildViewController(bar);
            screen->view()->addSubview(bar->view());
            // The name lets the checker find the bar's view from the screen's root.
            bar->view()->setObjectName(QStringLiteral("bar"));
            bar->didMoveToParentViewController(screen);
            // One channel is marked shared, so the picture shows a selected button next to
            // unselected ones.
            bar->mailButton()->setSelected(true);
            return screen;
        },
        [](ViewController *screen, Window &) {
            View *root = screen->view();
            auto *bar = root->findChild<View *>(QStringLiteral("bar"));
            // The bar sits at the bottom at full width and share-bar height. Laying it out at once
            // makes the geometries read below final for this size.
            bar->setFrame(QRect(0, root->height() - MeasureDetailViewController::kShareBarHeight, root->width(),
                                MeasureDetailViewController::kShareBarHeight));
            bar->layoutIfNeeded();
            auto *controller = static_cast<MeasurementDetailShareViewController *>(bar->viewController());
            EXPECT_EQ(controller->shareITLabel()->text(), "SHARE IT");
            // The label is at least as wide as its text needs without constraint, so "SHARE IT" is
            // not cut off at either screen width.
            EXPECT_LE(controller->shareITLabel()->sizeThatFits(QSize(1000, 100)).width(), controller->shareITLabel()->width());
            for (Button *button : {controller->facebookButton(), controller->twitterButton(), controller->mailButton(),
                                   controller->googlePlusButton()}) {
                // Each of the four buttons lies inside the bar and clear of the label.
                EXPECT_TRUE(bar->rect().contains(button->geometry()));
                EXPECT_FALSE(button->geometry().intersects(controller->shareITLabel()->geometry()));
            }
        });
}

// The channels that go out: the detail screen on a window, the share bar inside it, the networks'
// stand-in with accounts and the maker's test server behind the shared engine.
class ShareChannelsTest : public MeasurementDetailShareViewControllerTest {
protected:
    void SetUp() override
    {
        MeasurementDetailShareViewControllerTest::SetUp();
        // With zero durations, presentations and dismissals finish within the few Animator updates
        // that settle() runs.
        Animator::shared().setDurationScale(0);
        network.install();
        // The maker is configured on the default engine, so the bar's post-content requests reach
        // it and can be scripted per test.
        maker.configure(KDNetworkEngine::defaultEngine());
        // The previous prompter and alert presenter are kept so TearDown can put them back.
        m_previousPrompter = SocialAccessPrompter::setShared(prompter);
        m_previousAlerts = AlertPresenter::setShared(alerts);
        // The Facebook options carry the app id that SocialNetworkServer knows. One test overrides
        // them with an empty id.
        KDSPost::setDefaultOptions({{KDSPostOptionFacebookAppIdKey, SocialNetworkServer::kAppId},
                                    {KDSPostOptionFacebookPermissionsKey, QStringList{"publish_stream", "publish_actions"}},
                                    {KDSPostOptionFacebookAudienceKey, KDSPostOptionFacebookAudienceFriends}},
                                   KDSSocialCommunityTypeFacebook);
        // The registry is reset, then the main storyboard is registered, so openDetail can
        // instantiate the detail screen by name.
        Storyboard::resetRegistry();
        MainStoryboard::registerStoryboard();
    }
    void TearDown() override
    {
        // The window is dropped and the queue drained while this test's prompter and alerts are
        // still installed; only then are the shared objects restored and the base fixture torn
        // down.
        window.reset();
        drainMainQueue();
        SocialAccessPrompter::setShared(m_previousPrompter);
        AlertPresenter::setShared(m_previousAlerts);
        Storyboard::resetRegistry();
        MeasurementDetailShareViewControllerTest::TearDown();
    }

    // The editable detail screen for the measurement on a window; answers its share bar.
    MeasurementDetailShareViewController *openDetail(const Measurement::Ptr &measurement)
    {
        // The detail screen is made from the main storyboard, is editable, and shows the
        // measurement on a visible window. It is settled so it has appeared, and its appearance
        // events are cleared so they don't count as sharing events. The bar returned is the one
        // the detail screen embeds.
        auto *detail = qobject_cast<MeasureDetailViewController *>(Storyboard::storyboardWithName(MainStoryboard::kName)
                                                                       ->instantiateViewControllerWithIdentifier(MeasureDetailViewController::kStoryboardIdentifier));
        detail->setCurrentUser(user);
        detail->setEditable(true);
        detail->setMeasurement(measurement);
        window = std::make_unique<Window>();
        window->setRootViewController(detail);
        window->makeKeyAndVisible();
        settle();
        this->detail = detail;
        RecordedEvents::shared().clear();
        return detail->shareViewController();
    }
    void settle()
    {
        // Each round runs queued work, then advances animations. Later rounds pick up work queued
        // when earlier animations complete.
        for (int i = 0; i < 4; ++i) {
            drainMainQueue();
            Animator::shared().update();
        }
    }
    WQFacebookComposeViewController *shownSheet()
    {
        // Polls until the detail screen presents a compose sheet that has fully appeared. On
        // timeout the expectation fails and the result may be null, which the callers assert on.
        WQFacebookComposeViewController *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            settle();
            sheet = qobject_cast<WQFacebookComposeViewController *>(detail->presentedViewController());
            return sheet && sheet->appearState() == ViewController::AppearState::Appeared;
        }, 10000));
        return sheet;
    }
    bool waitFor(const std::function<bool()> &condition)
    {
        // The same polling as shownSheet, with the screen settled before each check of the
        // condition.
        return waitUntil([&] {
            settle();
            return condition();
        }, 10000);
    }
    void addFacebookAccount()
    {
        // The token must be known both to the network server and to the account store: the first
        // accepts the post, the second lets the bar find an account.
        network.addFacebookToken("fb-token");
        SocialAccountStore::create()->addAccount(SocialAccountType::Facebook, "ann", {"fb-token", QString()});
    }
    void addTwitterAccount()
    {
        network.addTwitterToken("tw-token", "tw-secret");
        // The Twitter account also carries its secret, which signs the tweet.
        SocialAccountStore::create()->addAccount(SocialAccountType::Twitter, "ann", {"tw-token", "tw-secret"});
    }
    // The sharing events (the detail screen logs its own each time it reappears after a sheet).
    QStringList events() const { return RecordedEvents::shared().events().filter(QRegularExpression("^Share\\.")); }

    SocialNetworkServer network;
    TestServer maker;
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<FakeAlertPresenter> alerts = std::make_shared<FakeAlertPresenter>();
    QPointer<MeasureDetailViewController> detail;

private:
    std::shared_ptr<SocialAccessPrompter> m_previousPrompter;
    std::shared_ptr<AlertPresenter> m_previousAlerts;
};

TEST_F(ShareChannelsTest, FacebookPostsWhatTheServerWritesFromTheFactsAndTheUsersText)
{
    addFacebookAccount();
    const Measurement::Ptr m = add(61, 2, QStringLiteral("Before breakfast"));
    MeasurementDetailShareViewController *bar = openDetail(m);
    ASSERT_TRUE(bar);
    // The server's post goes to the Graph's feed with the server's parameters.
    const QString feed = network.graphBaseURL() + QStringLiteral("/me/feed");
    // Enqueued before the press. The reply's url names the Graph feed and its post fields become
    // the form posted there.
    maker.enqueue("POST", kPostContentFacebook,
                  TestServerReply::json(200, {{"url", feed}, {"post", QVariantMap{{"caption", "61 bpm at rest"}, {"link", "https://example.org/m/61"}}}}));

    bar->facebookButton()->click();
    EXPECT_EQ(events(), QStringList{"Share.Heartrate.Facebook.Started"});
    WQFacebookComposeViewController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->textView()->text(), "Before breakfast"); // the note is the initial text
    EXPECT_EQ(sheet->attachmentsCount(), 1);                  // the preview picture
    sheet->textView()->setText("Calm morning");
    sheet->send();
    // The button becomes selected only once the feed post has succeeded.
    ASSERT_TRUE(waitFor([&] { return bar->facebookButton()->isSelected(); }));
    EXPECT_EQ(events(), (QStringList{"Share.Heartrate.Facebook.Started", "Share.Heartrate.Facebook.Done"}));

    // The maker's server got the facts and the user's text: the average of the resting measurements
    // (this one), no session id (not uploaded).
    const QList<TestServerRequest> asked = maker.requestsTo(kPostContentFacebook);
    ASSERT_EQ(asked.size(), 1);
    const QVariantMap parameters = asked[0].json().value("parameters").toMap();
    EXPECT_EQ(asked[0].json().value("postKey").toString(), "Health.heartRate.summary");
    EXPECT_EQ(parameters.value("heartRate").toString(), "61");
    EXPECT_EQ(parameters.value("measurementType").toString(), "2");
    EXPECT_EQ(parameters.value("numberOfMeasurements").toString(), "1");
    EXPECT_EQ(parameters.value("averageRestingHeartRate").toString(), "61");
    EXPECT_FALSE(parameters.contains("sportSessionId"));
    EXPECT_EQ(parameters.value("message").toString(), "Calm morning");
    const QList<TestServerRequest> posted = network.server().requestsTo("/graph/me/feed");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(SocialNetworkServer::formValue(posted[0].body, "caption"), "61 bpm at rest");
    EXPECT_EQ(SocialNetworkServer::formValue(posted[0].body, "link"), "https://example.org/m/61");
    EXPECT_TRUE(network.server().requestsTo("/graph/me/photos").isEmpty()); // the picture was removed

    // Shared: pressing Facebook again does nothing; Twitter and mail stay available.
    RecordedEvents::shared().clear();
    // A shared channel ignores further presses: no event and no sheet. The other channels stay
    // independent.
    bar->facebookButton()->click();
    settle();
    EXPECT_TRUE(events().isEmpty());
    EXPECT_FALSE(detail->presentedViewController());
    EXPECT_FALSE(bar->twitterButton()->isSelected());
    EXPECT_FALSE(bar->mailButton()->isSelected());
}

TEST_F(ShareChannelsTest, FacebookFailuresLeaveTheButtonToTryAgain)
{
    addFacebookAccount();
    MeasurementDetailShareViewController *bar = openDetail(add(70, 1));
    struct Case {
        const char *what;
        std::optional<TestServerReply> reply; // none: the server's own answer
    };
    // The second case enqueues nothing, so the maker answers on its own. Its url is not the
    // Graph's, and the post is refused.
    const Case cases[] = {
        {"the server writes no post", TestServerReply::json(500, {{"error", "down"}})},
        // The server's own answer links to itself, not to the Graph: the library refuses the post.
        {"a post for another host", std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.reply)
            maker.enqueue("POST", kPostContentFacebook, *c.reply);
        // Counted per case, because both cases hit the same path on one maker.
        const int before = maker.requestCountTo(kPostContentFacebook);
        bar->facebookButton()->click();
        WQFacebookComposeViewController *sheet = shownSheet();
        ASSERT_TRUE(sheet) << c.what;
        sheet->send();
        // Waits for this case's request and for the sheet to close, before looking for the alert.
        ASSERT_TRUE(waitFor([&] { return maker.requestCountTo(kPostContentFacebook) == before + 1 && !detail->presentedViewController(); }))
            << c.what;
        // The user is told.
        ASSERT_TRUE(waitFor([&] { return alerts->openCount() == 1; })) << c.what;
        EXPECT_EQ(alerts->lastOpenAlert()->title, "Sharing Failed") << c.what;
        EXPECT_TRUE(alerts->lastOpenAlert()->message.startsWith("Your measurement could not be shared on Facebook.")) << c.what;
        // Dismissing the alert brings the open count back to zero, so the next case can wait for
        // exactly one again.
        alerts->pressButtonWithTitle("OK");
        EXPECT_FALSE(bar->facebookButton()->isSelected()) << c.what;
        EXPECT_FALSE(events().contains("Share.Heartrate.Facebook.Done")) << c.what;
    }
    // Neither failure ever reached the feed.
    EXPECT_TRUE(network.server().requestsTo("/graph/me/feed").isEmpty());
}

TEST_F(ShareChannelsTest, APostWithoutTheServersLinkGoesToTheFeed)
{
    addFacebookAccount();
    MeasurementDetailShareViewController *bar = openDetail(add(61, 2));
    // Without a url in the reply, the post still goes to the feed, and no alert is shown.
    maker.enqueue("POST", kPostContentFacebook, TestServerReply::json(200, {{"post", QVariantMap{{"caption", "61 bpm at rest"}}}}));
    bar->facebookButton()->click();
    WQFacebookComposeViewController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    sheet->send();
    ASSERT_TRUE(waitFor([&] { return bar->facebookButton()->isSelected(); }));
    const QList<TestServerRequest> posted = network.server().requestsTo("/graph/me/feed");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(SocialNetworkServer::formValue(posted[0].body, "caption"), "61 bpm at rest");
    EXPECT_EQ(alerts->openCount(), 0);
}

TEST_F(ShareChannelsTest, WithoutAFacebookAppIdTheShareSaysWhyAndNothingStops)
{
    addFacebookAccount();
    // The settings hold no app id: the launch's default options carry an empty one.
    KDSPost::setDefaultOptions({{KDSPostOptionFacebookAppIdKey, QString()},
                                {KDSPostOptionFacebookPermissionsKey, QStringList{"publish_stream", "publish_actions"}},
                                {KDSPostOptionFacebookAudienceKey, KDSPostOptionFacebookAudienceFriends}},
                               KDSSocialCommunityTypeFacebook);
    // With an empty app id the press fails at once. The alert appends the library's reason after a
    // blank line, and no sheet is presented.
    MeasurementDetailShareViewController *bar = openDetail(add(61, 2));
    bar->facebookButton()->click();
    ASSERT_TRUE(waitFor([&] { return alerts->openCount() == 1; }));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "Sharing Failed");
    EXPECT_EQ(alerts->lastOpenAlert()->message,
              "Your measurement could not be shared on Facebook.\n\nFacebook app id not set in the options dictionary.");
    EXPECT_FALSE(detail->presentedViewController()) << "no sheet that could never send";
    // The log names the settings key, so the missing setting can be traced.
    EXPECT_TRUE(env.logContains("\"social.facebook.appId\""));
    EXPECT_FALSE(bar->facebookButton()->isSelected());
}

TEST_F(ShareChannelsTest, AnAccountAddedFromTheAlertLetsTheShareGoOnWithoutARestart)
{
    // No account yet, and no consumer of the application's own: the accounts screen brings both.
    const Settings &settings = Settings::shared();
    // The application's own Twitter consumer is removed from the keychain, so signing can only use
    // the consumer entered on the accounts screen.
    Keychain::shared().removeSecret(settings.string("social.twitter.consumerKeychainService"), settings.string("social.twitter.consumerKeyAccount"));
    // The server knows both tokens, but the store has no accounts yet.
    network.addFacebookToken("fb-token");
    network.addTwitterToken("tw-token", "tw-secret");
    MeasurementDetailShareViewController *bar = openDetail(add(61, 2, QStringLiteral("Before breakfast")));
    maker.enqueue("POST", kPostContentFacebook,
                  TestServerReply::json(200, {{"url", network.graphBaseURL() + "/me/feed"}, {"post", QVariantMap{{"caption", "61 bpm at rest"}}}}));

    bar->facebookButton()->click();
    WQFacebookComposeViewController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    sheet->send();
    // Sending without an account raises the alert and keeps the sheet presented, with its text
    // intact.
    ASSERT_TRUE(waitFor([&] { return alerts->openCount() == 1; }));
    EXPECT_EQ(alerts->lastOpenAlert()->title, "No Facebook Account");
    EXPECT_EQ(detail->presentedViewController(), sheet) << "the sheet keeps the text";

    // "Settings" opens the accounts screen over the sheet; both accounts are added there.
    alerts->pressButtonWithTitle("Settings");
    SocialAccountsViewController *accounts = nullptr;
    ASSERT_TRUE(waitFor([&] {
        accounts = qobject_cast<SocialAccountsViewController *>(sheet->presentedViewController());
        return accounts && accounts->appearState() == ViewController::AppearState::Appeared;
    }));
    // The form starts on Facebook; the Twitter tab adds the secret and consumer fields. If the
    // count is not 2, the form's message explains which addition failed.
    accounts->usernameField()->setText("ann");
    accounts->tokenField()->setText("fb-token");
    accounts->addButton()->click();
    accounts->twitterButton()->click();
    accounts->usernameField()->setText("@ann");
    accounts->tokenField()->setText("tw-token");
    accounts->secretField()->setText("tw-secret");
    accounts->consumerKeyField()->setText(SocialNetworkServer::kConsumerKey);
    accounts->consumerSecretField()->setText(SocialNetworkServer::kConsumerSecret);
    accounts->addButton()->click();
    EXPECT_EQ(SocialAccountStore::create()->allAccounts().size(), 2) << accounts->formMessageLabel()->text().toStdString();
    accounts->done();
    // Closing the accounts screen leaves the sheet presented and ready to send again.
    ASSERT_TRUE(waitFor([&] { return !sheet->presentedViewController(); }));

    // The same sheet posts now.
    sheet->send();
    ASSERT_TRUE(waitFor([&] { return bar->facebookButton()->isSelected(); }));
    ASSERT_EQ(network.server().requestsTo("/graph/me/feed").size(), 1);
    EXPECT_EQ(SocialNetworkServer::formValue(network.server().requestsTo("/graph/me/feed")[0].body, "access_token"), "fb-token");

    // Twitter too, signed with the consumer added on the screen.
    bar->twitterButton()->click();
    WQFacebookComposeViewController *tweet = shownSheet();
    ASSERT_TRUE(tweet);
    tweet->send();
    ASSERT_TRUE(waitFor([&] { return bar->twitterButton()->isSelected(); }));
    const QList<TestServerRequest> tweets = network.server().requestsTo("/twitter/1.1/statuses/update.json");
    ASSERT_EQ(tweets.size(), 1);
    // The signature is checked against the consumer entered on the screen, the only one available.
    EXPECT_TRUE(network.hasValidOAuthSignature(tweets[0]));
    EXPECT_EQ(alerts->openCount(), 0);
}

TEST_F(ShareChannelsTest, TwitterFetchesTheServersTextThenOpensTheTweetSheet)
{
    addTwitterAccount();
    // A resting 58 added first gives the average of 58; the shared measurement has type 4, so it
    // is not resting.
    add(58, 2);
    MeasurementDetailShareViewController *bar = openDetail(add(75, 4, QString(), 9001));

    bar->twitterButton()->click();
    EXPECT_EQ(events(), QStringList{"Share.Heartrate.Twitter.Started"});
    // The HUD shows while the text loads and is gone once the sheet has appeared.
    ASSERT_TRUE(bar->activityIndicator());
    EXPECT_EQ(bar->activityIndicator()->subMessageLabel()->text(), "Loading...");
    WQFacebookComposeViewController *sheet = shownSheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(bar->activityIndicator());
    EXPECT_EQ(sheet->mode(), WQFacebookComposeViewController::Mode::Twitter);
    const QString text = sheet->textView()->text();
    // The sheet's text is the server's text as it arrived; nothing is appended.
    EXPECT_EQ(text, "My heart rate: 75 bpm (measurement 4 of 2), resting on average 58 bpm");
    // The server id becomes the session id. There is no message, because the user has written
    // nothing before the text is fetched.
    const QVariantMap parameters = maker.requestsTo(kPostContentTwitter).value(0).json().value("parameters").toMap();
    EXPECT_EQ(parameters.value("sportSessionId").toString(), "9001");
    EXPECT_FALSE(parameters.contains("message"));

    sheet->send();
    ASSERT_TRUE(waitFor([&] { return bar->twitterButton()->isSelected(); }));
    EXPECT_EQ(events(), (QStringList{"Share.Heartrate.Twitter.Started", "Share.Heartrate.Twitter.Done"}));
    const QList<TestServerRequest> tweets = network.server().requestsTo("/twitter/1.1/statuses/update.json");
    ASSERT_EQ(tweets.size(), 1);
    // The tweet's status is exactly the text the sheet showed.
    EXPECT_EQ(SocialNetworkServer::formValue(tweets[0].body, "status"), text);

    // A cancelled sheet leaves the button as it was.
    RecordedEvents::shared().clear();
    // The button is already selected, so this press is ignored.
    bar->twitterButton()->click();
    settle();
    EXPECT_TRUE(events().isEmpty()); // already shared: nothing
}

TEST_F(ShareChannelsTest, TwitterTextThatArrivesTooLateOpensNoSheet)
{
    addTwitterAccount();
    MeasurementDetailShareViewController *bar = openDetail(add(75, 1));

    // The server fails: the HUD goes, and the user is told.
    maker.enqueue("POST", kPostContentTwitter, TestServerReply::json(500, {{"error", "down"}}));
    bar->twitterButton()->click();
    ASSERT_TRUE(waitFor([&] { return !bar->activityIndicator() && maker.requestCountTo(kPostContentTwitter) == 1; }));
    settle();
    EXPECT_FALSE(detail->presentedViewController());
    EXPECT_FALSE(bar->twitterButton()->isSelected());
    ASSERT_EQ(alerts->openCount(), 1);
    EXPECT_EQ(alerts->lastOpenAlert()->message, "Your measurement could not be shared on Twitter.");
    alerts->pressButtonWithTitle("OK");

    // The user moves on while the text loads (another screen covers the detail screen): the HUD
    // goes at once, and the text that arrives then opens no sheet.
    maker.enqueue("POST", kPostContentTwitter, TestServerReply::held());
    bar->twitterButton()->click();
    ASSERT_TRUE(waitFor([&] { return maker.requestCountTo(kPostContentTwitter) == 2; }));
    EXPECT_TRUE(bar->visible());
    QPointer<ZTKActivityIndicator> hud = bar->activityIndicator();
    ASSERT_TRUE(hud);
    auto *elsewhere = new ViewController();
    // Covering the detail screen hides the bar, and the HUD goes at once, either deleted or faded
    // to zero alpha.
    detail->presentViewController(elsewhere, false);
    settle();
    EXPECT_FALSE(bar->visible());
    EXPECT_FALSE(bar->activityIndicator());
    EXPECT_TRUE(!hud || hud->alpha() == 0.0);
    // Cleared so any later attempt to present a sheet would show up in the log.
    env.clearLog();
    maker.releaseHeld();
    // Waits for the held reply to complete, then gives the late text twenty rounds in which it
    // could act.
    ASSERT_TRUE(waitFor([&] { return maker.requests().last().status == 200; }));
    for (int i = 0; i < 20; ++i)
        settle();
    // The covering screen is still the one presented; nothing was stacked on it.
    EXPECT_EQ(detail->presentedViewController(), elsewhere);
    EXPECT_TRUE(env.logLines().isEmpty()) << env.logLines().join('\n').toStdString(); // no sheet tried either
    EXPECT_FALSE(bar->twitterButton()->isSelected());
}

TEST_F(ShareChannelsTest, MailCountsAsSharedOnlyWhenAServerAcceptedIt)
{
    auto drafts = std::make_shared<KeepDrafts>();
    // Drafts are captured instead of opened. The previous opener is restored at the end.
    const std::shared_ptr<MailDraftOpener> previousOpener = MailDraftOpener::setShared(drafts);
    // A local SMTP server with STARTTLS and a login. The SMTP settings point at it with its CA
    // file, and the password is stored in the keychain under the SMTP service for that user.
    SmtpResponder responder(SmtpResponder::Mode::StartTls);
    responder.setCredentials("runner@example.org", "s3cret-pass");
    // A snapshot without SMTP. Each case installs new Settings, either this snapshot or the
    // snapshot merged with the SMTP block.
    const QVariantMap withoutSmtp = Settings::shared().values();
    const QVariantMap smtp{{"host", "127.0.0.1"}, {"port", responder.port()}, {"security", "starttls"},
                           {"user", "runner@example.org"}, {"caFile", responder.certificateFile()}};
    Keychain::shared().setSecret(SmtpSettings::kKeychainService, "runner@example.org", "s3cret-pass");
    MeasurementDetailShareViewController *bar = openDetail(add(75, 4));

    enum class Press { Cancel, Send };
    struct Case {
        const char *what;
        bool smtp;
        Press press;
        bool shared;
    };
    // The accepted case comes last, because a shared mail button ignores later presses and would
    // open no composer.
    const Case cases[] = {
        {"cancelled", true, Press::Cancel, false},
        {"saved as a draft for the mail program", false, Press::Send, false},
        {"accepted by the server", true, Press::Send, true},
    };
    for (const Case &c : cases) {
        Settings::setShared(std::make_shared<Settings>(
            c.smtp ? Settings::merged(withoutSmtp, {{"mail", QVariantMap{{"smtp", smtp}}}}) : withoutSmtp));
        RecordedEvents::shared().clear();
        bar->mailButton()->click();
        EXPECT_EQ(events(), QStringList{"Share.Heartrate.Email.Started"}) << c.what;
        MailComposeViewController *composer = nullptr;
        ASSERT_TRUE(waitFor([&] {
            composer = qobject_cast<MailComposeViewController *>(detail->presentedViewController());
            return composer != nullptr;
        })) << c.what;
        EXPECT_EQ(composer->toField()->text(), "") << c.what; // no recipient: the user chooses one
        EXPECT_EQ(composer->subjectField()->text(), "Heart rate measurement with your smartphone camera: It works!");
        EXPECT_EQ(composer->message().htmlBody, bar->mailBody());
        if (c.press == Press::Cancel) {
            composer->cancel();
        } else {
            composer->toField()->setText("friend@example.com");
            composer->send();
        }
        ASSERT_TRUE(waitFor([&] { return !detail->presentedViewController(); })) << c.what; // closed by the bar
        // Only delivery that the SMTP server accepted marks the button and records Done. A
        // cancelled mail or a saved draft leaves the button as it was.
        EXPECT_EQ(bar->mailButton()->isSelected(), c.shared) << c.what;
        EXPECT_EQ(events().contains("Share.Heartrate.Email.Done"), c.shared) << c.what;
    }
    // Exactly one draft, from the case without SMTP, and one delivered message, from the last
    // case. The cancelled mail produced neither.
    EXPECT_EQ(drafts->paths.size(), 1);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].recipients, QStringList{"friend@example.com"});
    EXPECT_TRUE(responder.messages()[0].data.contains("Subject: Heart rate measurement with your smartphone camera: It works!"));

    // Sent: pressing mail again opens nothing.
    RecordedEvents::shared().clear();
    bar->mailButton()->click();
    settle();
    EXPECT_TRUE(events().isEmpty());
    EXPECT_FALSE(detail->presentedViewController());
    MailDraftOpener::setShared(previousOpener);
}
