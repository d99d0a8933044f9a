#pragma once
// Told which answer dismissed a rating alert. Codes: 0 cancel, 1 remind later, 2 rate.
class KDRateViewPresenter;

class KDRateViewPresenterDelegate {
public:
    virtual ~KDRateViewPresenterDelegate() = default;
    virtual void rateViewPresenterDidDismissWithButton(KDRateViewPresenter *presenter, int button) = 0;
};
