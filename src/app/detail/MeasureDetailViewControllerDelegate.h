#pragma once
// How the measurement detail screen ended, told to the screen that presented it (which dismisses
// it): 0 saved, 1 discarded, 2 done (a read-only screen closed). Main thread.
class MeasureDetailViewController;

class MeasureDetailViewControllerDelegate {
public:
    virtual ~MeasureDetailViewControllerDelegate() = default;
    virtual void measureDetailViewControllerFinishedWithState(MeasureDetailViewController *controller, int state) = 0;
};
