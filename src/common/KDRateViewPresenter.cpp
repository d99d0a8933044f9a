/*
 * Builds the rating alert's button list once in the constructor and remembers where the
 * remind-later and rate buttons sit. `presentRateView` shows it through the given or shared alert
 * presenter. The dismissal callback, guarded by the lifetime object, maps the pressed index to an
 * answer and tells each registered delegate. The static thank-you alert works without any instance
 * state.
 */
#include "common/KDRateViewPresenter.h"

#include "common/KDLocalization.h"
#include "platform/Bundle.h"
#include "platform/Format.h"

#include <algorithm>

KDRateViewPresenter::KDRateViewPresenter(const QString &title, const QString &message, const QString &cancelButtonTitle,
                                         const QString &remindLaterButtonTitle, const QString &rateButtonTitle,
                                         std::shared_ptr<KDAlertPresenter> alertPresenter)
    : m_title(title)
    , m_message(message)
    , m_alertPresenter(std::move(alertPresenter))
{
    m_buttonTitles << cancelButtonTitle;
    if (!remindLaterButtonTitle.isEmpty()) {
        // Example: with a remind-later title the indexes are 0, 1, 2; without one, the rate button
        // is 1 and remind later stays -1.
        m_remindMeLaterButtonIndex = static_cast<int>(m_buttonTitles.size());
        m_buttonTitles << remindLaterButtonTitle;
    }
    m_rateButtonIndex = static_cast<int>(m_buttonTitles.size());
    m_buttonTitles << rateButtonTitle;
}

KDRateViewPresenter::~KDRateViewPresenter() = default;

void KDRateViewPresenter::addRateViewPresenterDelegate(KDRateViewPresenterDelegate *delegate)
{
    if (!delegate || std::find(m_delegateArray.begin(), m_delegateArray.end(), delegate) != m_delegateArray.end())
        return;
    m_delegateArray.push_back(delegate);
}

void KDRateViewPresenter::removeRateViewPresenterDelegate(KDRateViewPresenterDelegate *delegate)
{
    m_delegateArray.erase(std::remove(m_delegateArray.begin(), m_delegateArray.end(), delegate), m_delegateArray.end());
}

void KDRateViewPresenter::presentRateView()
{
    // A presenter given at construction takes precedence; otherwise the shared one is asked on
    // each call.
    std::shared_ptr<KDAlertPresenter> alerts = m_alertPresenter ? m_alertPresenter : KDAlertPresenter::shared();
    alerts->showAlert(m_title, m_message, m_buttonTitles,
                      m_lifetime.bind([this](int buttonIndex) { alertViewDidDismissWithButtonIndex(buttonIndex); }));
}

void KDRateViewPresenter::alertViewDidDismissWithButtonIndex(int buttonIndex)
{
    // The `>= 0` checks keep an index of -1 from matching the unset remind-later index; any
    // unmatched index is cancel.
    int button = ButtonCancel;
    if (buttonIndex >= 0 && buttonIndex == m_rateButtonIndex)
        button = ButtonRate;
    else if (buttonIndex >= 0 && buttonIndex == m_remindMeLaterButtonIndex)
        button = ButtonRemindLater;
    // A delegate may remove itself while being told.
    const std::vector<KDRateViewPresenterDelegate *> delegates = m_delegateArray;
    for (KDRateViewPresenterDelegate *delegate : delegates) {
        if (std::find(m_delegateArray.begin(), m_delegateArray.end(), delegate) != m_delegateArray.end())
            delegate->rateViewPresenterDidDismissWithButton(this, button);
    }
}

void KDRateViewPresenter::presentThankYouForRatingView()
{
    KDLocalization &localization = KDLocalization::sharedLocalization();
    const QString displayName = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDisplayName")).toString();
    const QString key = QStringLiteral("We really appreciate your rating of %@ in the App Store.");
    const QVariantList arguments{displayName};
    // The localized text is formatted with the display name; if that fails, the English key is
    // formatted, and if that fails too, the message is "".
    const QString message = Format::formatOr(localization.localizedStringWithKey(key, QString()), arguments,
                                             Format::formatOr(key, arguments, QString()));
    // No callback is passed, so dismissing the thank-you alert reports nothing.
    KDAlertPresenter::shared()->showAlert(localization.localizedStringWithKey(QStringLiteral("Thank You"), QString()),
                                          message,
                                          {localization.localizedStringWithKey(QStringLiteral("Close"), QString())},
                                          nullptr);
}
