/*
 * Counts one kind of event per identifier in the standard user defaults and asks a caller-supplied
 * condition block whether to show the rating alert. On each event, `eventHappended` does five
 * things in order: it stamps the first dates, compares the stored version with the bundle's,
 * applies the chosen resets on a change, increments the count and asks the block.
 * `presentRateDialog` stamps the reminder date and hands off to the owned presenter. That
 * presenter reports back through the delegate method, which stores the user's answer. The rate
 * answer also writes identifier-free keys that the static thank-you check reads later, whichever
 * prompt wrote them.
 */
#include "common/KDKudomat.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

const QString KDKudomat::kKDKudomatFirstEventDate = QStringLiteral("kKDKudomatFirstEventDate");
const QString KDKudomat::kKDKudomatCurrentVersionFirstEventDate = QStringLiteral("kKDKudomatCurrentVersionFirstEventDate");
const QString KDKudomat::kKDKudomatLastReminder = QStringLiteral("kKDKudomatLastReminder");
const QString KDKudomat::kKDKudomatNumberOfEvents = QStringLiteral("kKDKudomatNumberOfEvents");
const QString KDKudomat::kKDKudomatVersionNumberKey = QStringLiteral("kKDKudomatVersionNumberKey");
const QString KDKudomat::kKDKudomatUserClickedCancel = QStringLiteral("kKDKudomatUserClickedCancel");
const QString KDKudomat::kKDKudomatUserClickedRemindMeLater = QStringLiteral("kKDKudomatUserClickedRemindMeLater");
const QString KDKudomat::kKDKudomatUserClickedRate = QStringLiteral("kKDKudomatUserClickedRate");
const QString KDKudomat::kKDKudomatDateUserClickedRateKey = QStringLiteral("kKDKudomatDateUserClickedRateKey");
const QString KDKudomat::kKDKudomatPresentedThankYouForRatingView = QStringLiteral("kKDKudomatPresentedThankYouForRatingView");

namespace {

// Every read and write in this file goes through this one store, so separate prompts and the
// static thank-you check all see the same values.
UserDefaults &defaults()
{
    return UserDefaults::standard();
}

// Stored dates and the thank-you timeout both read this clock, so replacing the shared clock
// controls every time comparison here.
QDateTime now()
{
    return Clock::shared().now();
}

} // namespace

KDKudomat::KDKudomat(const QString &identifier, std::unique_ptr<KDRateViewPresenter> rateViewPresenter)
    : m_identifier(identifier)
    , m_rateViewPresenter(std::move(rateViewPresenter))
    , m_bundleInfoDictionary(Bundle::main().infoDictionary())
{
    // Without a presenter the prompt still counts events, and `presentRateDialog` then only stamps
    // the reminder date.
    if (m_rateViewPresenter)
        m_rateViewPresenter->addRateViewPresenterDelegate(this);
}

KDKudomat::~KDKudomat()
{
    // The presenter keeps its delegates as raw pointers, so this prompt is taken off its list
    // before it goes away.
    if (m_rateViewPresenter)
        m_rateViewPresenter->removeRateViewPresenterDelegate(this);
}

std::unique_ptr<KDKudomat> KDKudomat::kudomatWithIdentifier(const QString &identifier,
                                                            std::unique_ptr<KDRateViewPresenter> rateViewPresenter)
{
    return std::make_unique<KDKudomat>(identifier, std::move(rateViewPresenter));
}

std::unique_ptr<KDKudomat> KDKudomat::_kudomatWithIdentifier(const QString &identifier,
                                                             std::unique_ptr<KDRateViewPresenter> rateViewPresenter,
                                                             const QVariantMap &bundleInfoDictionary)
{
    auto kudomat = std::make_unique<KDKudomat>(identifier, std::move(rateViewPresenter));
    // This replaces the main bundle's dictionary taken by the constructor, so `localVersionNumber`
    // answers the supplied version from then on.
    kudomat->setBundleInfoDictionary(bundleInfoDictionary);
    return kudomat;
}

void KDKudomat::eventHappended()
{
    // On the very first event the current version is stored as the baseline, so `didVersionChange`
    // compares equal in the same call and no reset runs.
    if (!firstEventHappendedDate().isValid()) {
        setFirstEventHappendedDate(now());
        setLastVersionNumber(localVersionNumber());
    }
    // This also fills the per-version date on its own when it is absent but the first date exists,
    // e.g. after only that key was removed.
    if (!currentVersionFirstEventHappendedDate().isValid())
        setCurrentVersionFirstEventHappendedDate(now());
    // Example: stored "1.0", bundle "1.1": the resets run, the per-version date is stamped again,
    // and "1.1" is stored, so the next event sees no change.
    if (didVersionChange()) {
        performActionsAfterAppUpdate();
        setCurrentVersionFirstEventHappendedDate(now());
        setLastVersionNumber(localVersionNumber());
    }
    // Counting comes after the reset, so with the count reset on update, the first event of a new
    // version passes 1 to the block.
    incrementEventsCount();

    // Without a block the alert is never shown from here; callers can still call
    // `presentRateDialog` directly.
    if (m_conditionCheckBlock
        && m_conditionCheckBlock(firstEventHappendedDate(), currentVersionFirstEventHappendedDate(), lastReminderDate(),
                                 userClickedCancel(), userClickedRemindMeLater(), userClickedRate(), eventsCount()))
        presentRateDialog();
}

void KDKudomat::presentRateDialog()
{
    // The reminder date is written before the alert appears and even when there is no presenter to
    // show it.
    setLastReminderDate(now());
    if (m_rateViewPresenter)
        m_rateViewPresenter->presentRateView();
}

void KDKudomat::rateViewPresenterDidDismissWithButton(KDRateViewPresenter *, int button)
{
    // Any value other than the three answers is ignored and stores nothing.
    switch (button) {
    case KDRateViewPresenter::ButtonCancel:
        defaults().setValue(key(kKDKudomatUserClickedCancel), true);
        break;
    case KDRateViewPresenter::ButtonRemindLater:
        defaults().setValue(key(kKDKudomatUserClickedRemindMeLater), true);
        break;
    case KDRateViewPresenter::ButtonRate: {
        // The per-prompt flag feeds the condition block; the next two keys carry no identifier and
        // feed the thank-you check.
        defaults().setValue(key(kKDKudomatUserClickedRate), true);
        defaults().setValue(kKDKudomatUserClickedRate, true);
        defaults().setValue(kKDKudomatDateUserClickedRateKey, now());
        defaults().synchronize();
        // With no rate address set, the answer is only recorded.
        if (!m_rateURLString.isEmpty()) {
            std::shared_ptr<KDURLOpener> opener = m_urlOpener ? m_urlOpener : KDURLOpener::shared();
            opener->openURL(QUrl(m_rateURLString));
        }
        break;
    }
    default:
        break;
    }
}

bool KDKudomat::didVersionChange() const
{
    const QString local = localVersionNumber();
    const QString last = lastVersionNumber();
    // Example: local "2.0" with nothing stored answers false, as does an info dictionary without a
    // version.
    return !local.isEmpty() && !last.isEmpty() && local != last;
}

void KDKudomat::performActionsAfterAppUpdate()
{
    // Each removal makes that answer absent again for the condition block; by default only the
    // count is reset.
    if (m_resetRateOnUpdate)
        defaults().removeObjectForKey(key(kKDKudomatUserClickedRate));
    if (m_resetCancelOnUpdate)
        defaults().removeObjectForKey(key(kKDKudomatUserClickedCancel));
    if (m_resetRemindMeLaterOnUpdate)
        defaults().removeObjectForKey(key(kKDKudomatUserClickedRemindMeLater));
    if (m_resetEventCountOnUpdate)
        setEventsCount(0);
}

void KDKudomat::_reset()
{
    // Only the per-prompt keys are removed; the shared rated flag, its date and the thank-you flag
    // stay.
    for (const QString &name : {kKDKudomatVersionNumberKey, kKDKudomatNumberOfEvents, kKDKudomatLastReminder,
                                kKDKudomatFirstEventDate, kKDKudomatCurrentVersionFirstEventDate,
                                kKDKudomatUserClickedCancel, kKDKudomatUserClickedRemindMeLater,
                                kKDKudomatUserClickedRate})
        defaults().removeObjectForKey(key(name));
    defaults().synchronize();
}

void KDKudomat::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(double seconds)
{
    UserDefaults &d = defaults();
    // These keys carry no identifier, which is why this check needs no prompt instance.
    const QDateTime ratedAt = d.dateForKey(kKDKudomatDateUserClickedRateKey);
    if (!d.boolForKey(kKDKudomatUserClickedRate) || d.boolForKey(kKDKudomatPresentedThankYouForRatingView)
        || !ratedAt.isValid())
        return;
    // The milliseconds since rating are compared in seconds. Example: rated 90 s ago with
    // `seconds` 60 returns; rated 45 s ago shows the alert.
    if (static_cast<double>(ratedAt.msecsTo(now())) / 1000.0 > seconds)
        return;
    KDRateViewPresenter::presentThankYouForRatingView();
    // The flag is set after showing, so later calls return early; `_reset` leaves this flag in
    // place.
    d.setValue(kKDKudomatPresentedThankYouForRatingView, true);
    d.synchronize();
}

QDateTime KDKudomat::firstEventHappendedDate() const
{
    return defaults().dateForKey(key(kKDKudomatFirstEventDate));
}

void KDKudomat::setFirstEventHappendedDate(const QDateTime &date)
{
    defaults().setValue(key(kKDKudomatFirstEventDate), date);
}

QDateTime KDKudomat::currentVersionFirstEventHappendedDate() const
{
    return defaults().dateForKey(key(kKDKudomatCurrentVersionFirstEventDate));
}

void KDKudomat::setCurrentVersionFirstEventHappendedDate(const QDateTime &date)
{
    defaults().setValue(key(kKDKudomatCurrentVersionFirstEventDate), date);
}

QDateTime KDKudomat::lastReminderDate() const
{
    return defaults().dateForKey(key(kKDKudomatLastReminder));
}

void KDKudomat::setLastReminderDate(const QDateTime &date)
{
    defaults().setValue(key(kKDKudomatLastReminder), date);
}

quint64 KDKudomat::eventsCount() const
{
    const qint64 count = defaults().integerForKey(key(kKDKudomatNumberOfEvents));
    // A stored negative value or an absent key reads as 0.
    return count > 0 ? static_cast<quint64>(count) : 0;
}

void KDKudomat::setEventsCount(quint64 count)
{
    defaults().setValue(key(kKDKudomatNumberOfEvents), QVariant::fromValue<qulonglong>(count));
}

void KDKudomat::incrementEventsCount()
{
    // This is a read followed by a write of the stored count, not an atomic increment.
    setEventsCount(eventsCount() + 1);
}

QString KDKudomat::lastVersionNumber() const
{
    return defaults().stringForKey(key(kKDKudomatVersionNumberKey));
}

void KDKudomat::setLastVersionNumber(const QString &version)
{
    // An empty version removes the key, so `lastVersionNumber` reads empty and `didVersionChange`
    // stays false.
    if (version.isEmpty())
        defaults().removeObjectForKey(key(kKDKudomatVersionNumberKey));
    else
        defaults().setValue(key(kKDKudomatVersionNumberKey), version);
}

QString KDKudomat::localVersionNumber() const
{
    // This reads the main bundle's dictionary or the one set for tests; an absent entry gives an
    // empty string.
    return m_bundleInfoDictionary.value(QStringLiteral("CFBundleShortVersionString")).toString();
}

bool KDKudomat::userClickedCancel() const
{
    return defaults().boolForKey(key(kKDKudomatUserClickedCancel));
}

bool KDKudomat::userClickedRemindMeLater() const
{
    return defaults().boolForKey(key(kKDKudomatUserClickedRemindMeLater));
}

bool KDKudomat::userClickedRate() const
{
    return defaults().boolForKey(key(kKDKudomatUserClickedRate));
}
