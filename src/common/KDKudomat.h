#pragma once
// The rating prompt: counts one kind of event under an identifier, remembers dates and the user's
// answers in the user defaults, forgets them selectively when the application version changes,
// and asks a condition block whether to show the rating alert now.
//
// Per-prompt keys are the key name with the identifier appended; the rated flag, its date and the
// thank-you flag are shared by all prompts. Every write goes to disk at once (the standard user
// defaults). Dates come from the shared clock. The prompt owns its alert presenter and is that
// presenter's delegate; the rate address goes to the URL opener given (the shared one when none).
// Main thread only.
#include "common/KDRateViewPresenter.h"
#include "common/KDURLOpener.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class KDKudomat : public KDRateViewPresenterDelegate {
public:
    // Arguments: first-event date, current-version first-event date, last-reminder date (each
    // invalid when absent), declined, remind later, rated (this prompt's answers), and the event
    // count after this event. Answers true to show the prompt.
    using ConditionCheckBlock = std::function<bool(const QDateTime &firstEventDate, const QDateTime &currentVersionFirstEventDate,
                                                   const QDateTime &lastReminderDate, bool userClickedCancel,
                                                   bool userClickedRemindMeLater, bool userClickedRate, quint64 eventsCount)>;

    static const QString kKDKudomatFirstEventDate;
    static const QString kKDKudomatCurrentVersionFirstEventDate;
    static const QString kKDKudomatLastReminder;
    static const QString kKDKudomatNumberOfEvents;
    static const QString kKDKudomatVersionNumberKey;
    static const QString kKDKudomatUserClickedCancel;
    static const QString kKDKudomatUserClickedRemindMeLater;
    static const QString kKDKudomatUserClickedRate; // also the shared rated flag, without identifier
    static const QString kKDKudomatDateUserClickedRateKey;
    static const QString kKDKudomatPresentedThankYouForRatingView;

    // Takes the main bundle's info dictionary; the reset flags start as: answers kept, count reset.
    KDKudomat(const QString &identifier, std::unique_ptr<KDRateViewPresenter> rateViewPresenter);
    ~KDKudomat() override;
    static std::unique_ptr<KDKudomat> kudomatWithIdentifier(const QString &identifier,
                                                            std::unique_ptr<KDRateViewPresenter> rateViewPresenter);
    // The same with another info dictionary (tests).
    static std::unique_ptr<KDKudomat> _kudomatWithIdentifier(const QString &identifier,
                                                             std::unique_ptr<KDRateViewPresenter> rateViewPresenter,
                                                             const QVariantMap &bundleInfoDictionary);

    // Counts one event and shows the prompt when the condition says so.
    void eventHappended();
    // Stores now as the last reminder and shows the alert.
    void presentRateDialog();
    void rateViewPresenterDidDismissWithButton(KDRateViewPresenter *presenter, int button) override;
    bool didVersionChange() const;
    void performActionsAfterAppUpdate();
    // Removes every key of this prompt.
    void _reset();
    // Shows the thank-you alert once, when the user chose to rate at most `seconds` ago.
    static void presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(double seconds);

    QString identifier() const { return m_identifier; }
    KDRateViewPresenter *rateViewPresenter() const { return m_rateViewPresenter.get(); }
    QVariantMap bundleInfoDictionary() const { return m_bundleInfoDictionary; }
    void setBundleInfoDictionary(const QVariantMap &info) { m_bundleInfoDictionary = info; }
    void setConditionCheckBlock(ConditionCheckBlock block) { m_conditionCheckBlock = std::move(block); }
    QString rateURLString() const { return m_rateURLString; }
    void setRateURLString(const QString &url) { m_rateURLString = url; }
    void setURLOpener(std::shared_ptr<KDURLOpener> opener) { m_urlOpener = std::move(opener); }

    bool resetRateOnUpdate() const { return m_resetRateOnUpdate; }
    void setResetRateOnUpdate(bool value) { m_resetRateOnUpdate = value; }
    bool resetCancelOnUpdate() const { return m_resetCancelOnUpdate; }
    void setResetCancelOnUpdate(bool value) { m_resetCancelOnUpdate = value; }
    bool resetRemindMeLaterOnUpdate() const { return m_resetRemindMeLaterOnUpdate; }
    void setResetRemindMeLaterOnUpdate(bool value) { m_resetRemindMeLaterOnUpdate = value; }
    bool resetEventCountOnUpdate() const { return m_resetEventCountOnUpdate; }
    void setResetEventCountOnUpdate(bool value) { m_resetEventCountOnUpdate = value; }

    // Stored values of this prompt.
    QDateTime firstEventHappendedDate() const;
    void setFirstEventHappendedDate(const QDateTime &date);
    QDateTime currentVersionFirstEventHappendedDate() const;
    void setCurrentVersionFirstEventHappendedDate(const QDateTime &date);
    QDateTime lastReminderDate() const;
    void setLastReminderDate(const QDateTime &date);
    quint64 eventsCount() const;
    void setEventsCount(quint64 count);
    void incrementEventsCount();
    QString lastVersionNumber() const;
    void setLastVersionNumber(const QString &version);
    QString localVersionNumber() const;
    bool userClickedCancel() const;
    bool userClickedRemindMeLater() const;
    bool userClickedRate() const;

private:
    QString key(const QString &name) const { return name + m_identifier; }

    QString m_identifier;
    std::unique_ptr<KDRateViewPresenter> m_rateViewPresenter;
    QVariantMap m_bundleInfoDictionary;
    ConditionCheckBlock m_conditionCheckBlock;
    QString m_rateURLString;
    std::shared_ptr<KDURLOpener> m_urlOpener;
    bool m_resetRateOnUpdate = false;
    bool m_resetCancelOnUpdate = false;
    bool m_resetRemindMeLaterOnUpdate = false;
    bool m_resetEventCountOnUpdate = true;
};
