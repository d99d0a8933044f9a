/*
 * Drives KDKudomat, a rate-the-app prompt that counts events, stores its state in user defaults,
 * and shows an alert when a condition callback allows it. Fakes replace the shared alert presenter
 * and the URL opener, and a FakeClock supplies time. Each test can then script events, press alert
 * buttons and read both the prompt's getters and the raw defaults. Scenarios cover restarts and
 * updates, reset flags, per-identifier counts with one shared rated flag, button-index mapping and
 * the one-time thank-you alert.
 */
#include "common/KDKudomat.h"

#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Records every alert; a test answers the last one by pressing a button index.
class FakeAlertPresenter : public KDAlertPresenter {
public:
    struct Alert {
        QString title, message;
        QStringList buttons;
        DismissHandler onDismiss;
    };
    // Each alert is appended, so earlier alerts stay available for counting and for checking
    // titles and buttons.
    void showAlert(const QString &title, const QString &message, const QStringList &buttons, DismissHandler onDismiss) override
    {
        alerts.push_back({title, message, buttons, std::move(onDismiss)});
    }
    // Only the newest alert is answered, and one shown without a handler is ignored. The index
    // reaches the handler unchanged, so out-of-range values are passed on too.
    void press(int index)
    {
        ASSERT_FALSE(alerts.empty());
        if (alerts.back().onDismiss)
            alerts.back().onDismiss(index);
    }
    std::vector<Alert> alerts;
};

// Records each URL it is asked to open and reports success, so a test can count store-page
// openings.
class FakeURLOpener : public KDURLOpener {
public:
    bool openURL(const QUrl &url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// The measure screen's rule: never after rating; after a decline every twelfth event from the
// 13th; otherwise at the second.
bool measureScreenCondition(const QDateTime &, const QDateTime &, const QDateTime &, bool declined, bool, bool rated,
                            quint64 count)
{
    // Worked through: after a decline, counts 1, 13 and 25 give (count - 1) % 12 == 0 and show,
    // while 14 does not. The count >= 1 test keeps count - 1 from wrapping the unsigned zero.
    // Without a decline only the second event shows.
    if (rated)
        return false;
    if (declined)
        return count >= 1 && (count - 1) % 12 == 0;
    return count == 2;
}

const char *kStore = "https://example.invalid/apps/rate/iphone/pulsory/pro";

class KDKudomatTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so m_clock exists before m_scopedClock binds to it,
    // and m_alerts is already built when the body installs it as the shared presenter. The
    // destructor puts the previous presenter back.
    KDKudomatTest()
        : m_scopedClock(m_clock)
    {
        m_previousAlerts = KDAlertPresenter::setShared(m_alerts);
    }
    ~KDKudomatTest() override { KDAlertPresenter::setShared(m_previousAlerts); }

    std::unique_ptr<KDKudomat> makePrompt(const QString &version, const QString &identifier = "rate-app-after-measurement",
                                          const QString &remindLater = QString())
    {
        // An empty remind-later title leaves a two-button alert, "No, Thanks" and "Rate 5 Stars!".
        auto presenter = std::make_unique<KDRateViewPresenter>("Rate Heart Rate", "If you enjoy using the Heart Rate app",
                                                               "No, Thanks", remindLater, "Rate 5 Stars!", m_alerts);
        // The bundle dictionary supplies the version that is compared with the stored one to
        // detect an update.
        auto prompt = KDKudomat::_kudomatWithIdentifier(identifier, std::move(presenter),
                                                        {{"CFBundleShortVersionString", version}});
        // All four reset flags start on, so an update clears the rate, cancel and remind-later
        // answers and the event count; a test that needs otherwise turns flags off again.
        prompt->setResetRateOnUpdate(true);
        prompt->setResetCancelOnUpdate(true);
        prompt->setResetRemindMeLaterOnUpdate(true);
        prompt->setResetEventCountOnUpdate(true);
        prompt->setConditionCheckBlock(measureScreenCondition);
        prompt->setRateURLString(kStore);
        prompt->setURLOpener(m_opener);
        return prompt;
    }

    // Runs events up to `lastCount` and answers the counts at which the alert showed.
    std::vector<quint64> runEvents(KDKudomat &prompt, quint64 lastCount)
    {
        std::vector<quint64> shownAt;
        while (prompt.eventsCount() < lastCount) {
            const size_t before = m_alerts->alerts.size();
            // Each event moves the clock on by one hour, so each event's stored dates differ. An
            // alert counts as shown when the fake's list grew during that event.
            m_clock.advance(3600 * 1000);
            prompt.eventHappended();
            if (m_alerts->alerts.size() > before)
                shownAt.push_back(prompt.eventsCount());
        }
        return shownAt;
    }

    TestEnvironment m_env;
    FakeClock m_clock;
    ScopedClock m_scopedClock;
    std::shared_ptr<FakeAlertPresenter> m_alerts = std::make_shared<FakeAlertPresenter>();
    std::shared_ptr<FakeURLOpener> m_opener = std::make_shared<FakeURLOpener>();
    std::shared_ptr<KDAlertPresenter> m_previousAlerts;
};

} // namespace

TEST_F(KDKudomatTest, ScriptedRunOfTheMeasureScreenPrompt)
{
    auto prompt = makePrompt("1.0");
    const QString id = "rate-app-after-measurement";

    // First event: both first-event dates, the version and count 1; no prompt.
    const QDateTime firstAt = m_clock.now();
    prompt->eventHappended();
    // Per-prompt keys are a fixed prefix followed by the prompt's identifier.
    EXPECT_EQ(m_env.defaults().dateForKey("kKDKudomatFirstEventDate" + id), firstAt);
    EXPECT_EQ(m_env.defaults().dateForKey("kKDKudomatCurrentVersionFirstEventDate" + id), firstAt);
    EXPECT_EQ(m_env.defaults().stringForKey("kKDKudomatVersionNumberKey" + id), "1.0");
    EXPECT_EQ(m_env.defaults().integerForKey("kKDKudomatNumberOfEvents" + id), 1);
    EXPECT_TRUE(m_alerts->alerts.empty());

    // Second event: the prompt, with two buttons.
    m_clock.advance(60 * 1000);
    // Count 2 with no decline and no rating meets the condition, so this event shows the alert.
    prompt->eventHappended();
    ASSERT_EQ(m_alerts->alerts.size(), 1u);
    EXPECT_EQ(m_alerts->alerts[0].title, "Rate Heart Rate");
    EXPECT_EQ(m_alerts->alerts[0].buttons, (QStringList{"No, Thanks", "Rate 5 Stars!"}));
    EXPECT_EQ(prompt->lastReminderDate(), m_clock.now());

    // "No, Thanks": silent until the 13th event, then again at the 25th.
    m_alerts->press(0);
    // Index 0 stores the decline under this prompt's key, switching the condition to the
    // every-twelfth rule.
    EXPECT_TRUE(m_env.defaults().boolForKey("kKDKudomatUserClickedCancel" + id));
    // runEvents starts from count 2 and stops at 25; the declined rule fires at 13 and at 25.
    EXPECT_EQ(runEvents(*prompt, 25), (std::vector<quint64>{13, 25}));

    // "Rate 5 Stars!" (index 1 of two buttons): the store page opens once and the prompt is silent.
    m_alerts->press(1);
    EXPECT_TRUE(prompt->userClickedRate());
    // The rated flag and its date use keys without the identifier, unlike the per-prompt keys
    // above.
    EXPECT_TRUE(m_env.defaults().boolForKey("kKDKudomatUserClickedRate"));
    EXPECT_EQ(m_env.defaults().dateForKey("kKDKudomatDateUserClickedRateKey"), m_clock.now());
    // Once rated, the condition always refuses, so 35 more events show nothing and the single
    // store-page opening stays the only one.
    EXPECT_EQ(runEvents(*prompt, 60), std::vector<quint64>{});
    ASSERT_EQ(m_opener->opened.size(), 1u);
    EXPECT_EQ(m_opener->opened[0], QUrl(kStore));

    // Restart with the same version: everything was kept on disk.
    prompt.reset();
    m_env.restartDefaults();
    prompt = makePrompt("1.0");
    EXPECT_EQ(prompt->eventsCount(), 60u);
    EXPECT_EQ(runEvents(*prompt, 61), std::vector<quint64>{});

    // An update: the next event clears the answers and counts from 1 again.
    prompt.reset();
    m_env.restartDefaults();
    prompt = makePrompt("1.1");
    // didVersionChange already reports the mismatch with the stored "1.0" before any event has
    // run.
    EXPECT_TRUE(prompt->didVersionChange());
    m_clock.advance(1000);
    const QDateTime updatedAt = m_clock.now();
    prompt->eventHappended();
    EXPECT_EQ(prompt->eventsCount(), 1u);
    EXPECT_FALSE(prompt->userClickedRate());
    EXPECT_FALSE(prompt->userClickedCancel());
    EXPECT_EQ(prompt->lastVersionNumber(), "1.1");
    // The first-ever event date survives the update, while the current-version date restarts at
    // the update's first event.
    EXPECT_EQ(prompt->firstEventHappendedDate(), firstAt);
    EXPECT_EQ(prompt->currentVersionFirstEventHappendedDate(), updatedAt);
    EXPECT_TRUE(m_env.defaults().boolForKey("kKDKudomatUserClickedRate")); // the shared flag stays
    const size_t before = m_alerts->alerts.size();
    // Count 2 with rate and cancel cleared meets the condition again, yet no further URL opens
    // because no button was pressed.
    prompt->eventHappended();
    EXPECT_EQ(m_alerts->alerts.size(), before + 1); // second event of the new version
    EXPECT_EQ(m_opener->opened.size(), 1u);
}

TEST_F(KDKudomatTest, ResetFlagsChooseWhatAnUpdateForgets)
{
    auto prompt = makePrompt("1.0");
    // With these two flags off, the rated answer and the event count survive the update: 2 events
    // before plus 1 after give 3.
    prompt->setResetRateOnUpdate(false);
    prompt->setResetEventCountOnUpdate(false);
    runEvents(*prompt, 2);
    m_alerts->press(1);
    prompt->setBundleInfoDictionary({{"CFBundleShortVersionString", "2.0"}});
    prompt->eventHappended();
    EXPECT_TRUE(prompt->userClickedRate());
    EXPECT_EQ(prompt->eventsCount(), 3u);

    // Without a stored or a local version there is no version change.
    prompt->_reset();
    EXPECT_FALSE(prompt->firstEventHappendedDate().isValid());
    EXPECT_EQ(prompt->eventsCount(), 0u);
    EXPECT_FALSE(prompt->userClickedRate());
    prompt->setBundleInfoDictionary({});
    EXPECT_FALSE(prompt->didVersionChange());
    prompt->eventHappended();
    EXPECT_FALSE(prompt->didVersionChange());
}

TEST_F(KDKudomatTest, PromptsKeepSeparateCountsButShareTheRatedFlag)
{
    // Both prompts share one fake presenter. The only alert is a's at its second event, so that is
    // the alert the press answers; b at count 1 shows none.
    auto a = makePrompt("1.0", "a");
    auto b = makePrompt("1.0", "b");
    a->eventHappended();
    a->eventHappended();
    b->eventHappended();
    EXPECT_EQ(a->eventsCount(), 2u);
    EXPECT_EQ(b->eventsCount(), 1u);
    m_alerts->press(1); // a's prompt: rate
    EXPECT_TRUE(a->userClickedRate());
    // userClickedRate reads the per-identifier flag, so b stays unrated although the shared key is
    // set.
    EXPECT_FALSE(b->userClickedRate());
    EXPECT_TRUE(m_env.defaults().boolForKey("kKDKudomatUserClickedRate"));
}

TEST_F(KDKudomatTest, ButtonIndexesMapThroughThePresentersOwnIndexes)
{
    // Records the button numbers the presenter reports to its delegates.
    struct Recorder : KDRateViewPresenterDelegate {
        std::vector<int> buttons;
        void rateViewPresenterDidDismissWithButton(KDRateViewPresenter *, int button) override { buttons.push_back(button); }
    };
    KDRateViewPresenter two("t", "m", "No", QString(), "Rate", m_alerts);
    KDRateViewPresenter three("t", "m", "No", "Later", "Rate", m_alerts);
    // Indexes follow the visible button order; without a remind-later button, rate is 1 and
    // remind-later is -1.
    EXPECT_EQ(two.rateButtonIndex(), 1);
    EXPECT_EQ(two.remindMeLaterButtonIndex(), -1);
    EXPECT_EQ(three.remindMeLaterButtonIndex(), 1);
    EXPECT_EQ(three.rateButtonIndex(), 2);
    EXPECT_EQ(three.buttonTitles(), (QStringList{"No", "Later", "Rate"}));

    Recorder first, second;
    // first.buttons is cleared at the start of each presenter, so the final check reflects only
    // the three-button presenter. There 0, 1 and 2 pass through, and the out-of-range 3 and -1
    // both become 0. Adding first twice and adding nullptr must add no extra or null delegate.
    for (KDRateViewPresenter *presenter : {&two, &three}) {
        first.buttons.clear();
        presenter->addRateViewPresenterDelegate(&first);
        presenter->addRateViewPresenterDelegate(&first); // once only
        presenter->addRateViewPresenterDelegate(nullptr);
        for (int index : {0, 1, 2, 3, -1}) {
            presenter->presentRateView();
            m_alerts->press(index);
        }
    }
    EXPECT_EQ(first.buttons, (std::vector<int>{0, 1, 2, 0, 0}));

    // Every delegate hears the answer, in order.
    first.buttons.clear();
    // On the two-button presenter, index 1 reaches delegates as 2, the number the three-button
    // presenter gives its rate button. Delegates therefore see one numbering whatever buttons
    // exist.
    two.addRateViewPresenterDelegate(&second);
    two.presentRateView();
    m_alerts->press(1);
    EXPECT_EQ(first.buttons, std::vector<int>{2});
    EXPECT_EQ(second.buttons, std::vector<int>{2});

    // Two buttons: index 1 is "Rate" for the prompt too.
    auto prompt = makePrompt("1.0", "two", QString());
    // For the prompt, index 1 means rate when there are two buttons but remind-later when there
    // are three.
    prompt->presentRateDialog();
    m_alerts->press(1);
    EXPECT_TRUE(prompt->userClickedRate());
    auto withLater = makePrompt("1.0", "three", "Remind me later");
    withLater->presentRateDialog();
    m_alerts->press(1);
    EXPECT_TRUE(withLater->userClickedRemindMeLater());
    EXPECT_FALSE(withLater->userClickedRate());

    // An answer that arrives after the prompt is gone is dropped.
    auto gone = makePrompt("1.0", "gone");
    gone->presentRateDialog();
    // reset destroys the prompt while the fake presenter still holds its alert's handler, which
    // the press then runs.
    gone.reset();
    m_alerts->press(1);
    EXPECT_FALSE(m_env.defaults().boolForKey("kKDKudomatUserClickedRategone"));
}

TEST_F(KDKudomatTest, ThankYouOnceWithinTheTimeout)
{
    // Called on the class, so it needs no live prompt; with no stored rating it shows nothing.
    KDKudomat::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60);
    EXPECT_TRUE(m_alerts->alerts.empty()); // nothing rated yet

    auto prompt = makePrompt("1.0");
    prompt->presentRateDialog();
    m_alerts->press(1);
    // Clearing the recorded alerts leaves only thank-you alerts to count.
    m_alerts->alerts.clear();
    // The rating was stored at the earlier clock time. 61 seconds later is past a 60-second
    // timeout but within 120.
    m_clock.advance(61 * 1000);
    KDKudomat::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60);
    EXPECT_TRUE(m_alerts->alerts.empty()); // too late

    KDKudomat::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(120);
    ASSERT_EQ(m_alerts->alerts.size(), 1u);
    EXPECT_EQ(m_alerts->alerts[0].title, "Thank You");
    EXPECT_EQ(m_alerts->alerts[0].message, "We really appreciate your rating of Pulsory in the App Store.");
    EXPECT_EQ(m_alerts->alerts[0].buttons, QStringList{"Close"});
    // The stored presented flag is what keeps the last call below from showing a second thank-you.
    EXPECT_TRUE(m_env.defaults().boolForKey("kKDKudomatPresentedThankYouForRatingView"));
    m_alerts->press(0); // no delegate, nothing happens

    KDKudomat::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(120);
    EXPECT_EQ(m_alerts->alerts.size(), 1u);
}
