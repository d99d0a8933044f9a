#pragma once
// Shows the rating alert with a cancel button, an optional remind-later button and a rate button,
// and tells its delegates which answer the user chose (cancel 0, remind later 1, rate 2).
//
// Button indexes: cancel 0; with a remind-later title, remind later 1 and rate 2; without one,
// rate 1 and no button has the remind-later index (-1). A pressed index is mapped through these
// stored indexes; anything else counts as cancel. Delegates are not owned: a delegate removes
// itself before it goes away. The alert goes through the presenter given (the shared one when
// none). Main thread only.
#include "common/KDAlertPresenter.h"
#include "common/KDRateViewPresenterDelegate.h"
#include "platform/LifetimeGuard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class KDRateViewPresenter {
public:
    enum Button { ButtonCancel = 0, ButtonRemindLater = 1, ButtonRate = 2 };

    KDRateViewPresenter(const QString &title, const QString &message, const QString &cancelButtonTitle,
                        const QString &remindLaterButtonTitle, const QString &rateButtonTitle,
                        std::shared_ptr<KDAlertPresenter> alertPresenter = nullptr);
    ~KDRateViewPresenter();
    KDRateViewPresenter(const KDRateViewPresenter &) = delete;
    KDRateViewPresenter &operator=(const KDRateViewPresenter &) = delete;

    // Null is ignored; a delegate is appended once.
    void addRateViewPresenterDelegate(KDRateViewPresenterDelegate *delegate);
    void removeRateViewPresenterDelegate(KDRateViewPresenterDelegate *delegate);

    void presentRateView();
    // Maps the pressed index to an answer and tells every delegate, in order.
    void alertViewDidDismissWithButtonIndex(int buttonIndex);

    // "Thank You" with the application's display name, and one "Close" button; no delegate.
    static void presentThankYouForRatingView();

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttonTitles() const { return m_buttonTitles; }
    int remindMeLaterButtonIndex() const { return m_remindMeLaterButtonIndex; }
    int rateButtonIndex() const { return m_rateButtonIndex; }

private:
    QString m_title;
    QString m_message;
    QStringList m_buttonTitles;
    int m_remindMeLaterButtonIndex = -1;
    int m_rateButtonIndex = -1;
    std::shared_ptr<KDAlertPresenter> m_alertPresenter;
    std::vector<KDRateViewPresenterDelegate *> m_delegateArray;
    LifetimeGuard m_lifetime; // alert answers after destruction are dropped
};
