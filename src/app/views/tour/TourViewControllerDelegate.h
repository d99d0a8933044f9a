#pragma once
// What the tour tells the screen that presented it. The presenter dismisses the tour.
class TourViewController;

class TourViewControllerDelegate {
public:
    virtual ~TourViewControllerDelegate() = default;
    virtual void tourCloseButtonPressed(TourViewController &tour) = 0;
    // The tour never sends it; kept for delegates that want to know the page.
    virtual void tourPageShown(TourViewController &tour, int page)
    {
        (void)tour;
        (void)page;
    }
};
