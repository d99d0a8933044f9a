#pragma once
// The tour: three illustrated pages that explain measuring, the history and the resting heart rate,
// on a carousel that turns like a cylinder, with the page's title above, its text below and one dot
// per page. The pages turn by a left or right swipe, a slow drag past half a page, the left and right
// arrow keys (the tour takes the keyboard when it appears) and a click on the dots. With `shouldShowFirstPageOnly` it shows only the
// measuring page, retitled as the help after a failed measurement, without dots. The close button
// tells the delegate, which dismisses the tour.
//
// Main thread only. The screen owns its views and pages; the delegate is not owned (it is dropped
// when it is a QObject that goes away).
#include "app/views/PageControl.h"
#include "app/views/tour/TourViewData.h"
#include "platform/ui/Button.h"
#include "platform/ui/CarouselDataSource.h"
#include "platform/ui/CarouselDelegate.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QFont>
#include <QPointer>

class TourViewControllerDelegate;

class TourViewController : public ViewController, public CarouselDataSource, public CarouselDelegate {
    Q_OBJECT
public:
    static const QString kStoryboardName;          // "MainStoryboard"
    static const QString kStoryboardIdentifier;    // "TourViewController"
    static const QString kOpenedEvent;             // "Settings.Tour.Opened"
    static const QString kMeasureImageName;        // "tour_measure"
    static const QString kHistoryImageName;        // "tour_history"
    static const QString kRestingImageName;        // "tour_restinghr"

    explicit TourViewController(QObject *parent = nullptr);
    ~TourViewController() override;

    bool shouldShowFirstPageOnly() const { return m_shouldShowFirstPageOnly; }
    // Set before the view loads.
    void setShouldShowFirstPageOnly(bool firstPageOnly) { m_shouldShowFirstPageOnly = firstPageOnly; }
    TourViewControllerDelegate *delegate() const;
    void setDelegate(TourViewControllerDelegate *delegate);

    QList<TourViewData> dataSource() const { return m_dataSource; }

    // ---- Actions ----
    void closeButtonPressed();
    void handleCarouselSwipeFrom(SwipeGestureRecognizer &recognizer);
    void handleCarouselSwipe(SwipeGestureRecognizer::Direction direction);
    void reloadCarousel();

    // ---- Views ----
    CarouselView *dataCarousel() const { return m_dataCarousel; }
    Label *titleLabel() const { return m_titleLabel; }
    Label *descriptionLabel() const { return m_descriptionLabel; }
    PageControl *pageControl() const { return m_pageControl; }
    Button *closeButton() const { return m_closeButton; }
    SwipeGestureRecognizer *carouselLeftSwipeRecognizer() const { return m_carouselLeftSwipeRecognizer; }
    SwipeGestureRecognizer *carouselRightSwipeRecognizer() const { return m_carouselRightSwipeRecognizer; }
    int headlineLabelTopConstraint() const { return m_headlineTop; }
    int carouselTopConstraint() const { return m_carouselTop; }

    // ---- Carousel ----
    int numberOfItemsInCarousel(CarouselView &carousel) override;
    View *carouselViewForItemAtIndex(CarouselView &carousel, int index, View *reusingView) override;
    QVector3D carouselItemTransformForOffset(CarouselView &carousel, double offset, const QVector3D &base) override;
    double carouselValueForOption(CarouselView &carousel, Option option, double value) override;
    void carouselDidEndScrollingAnimation(CarouselView &carousel) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupViews();
    void applyStyle();
    void fillDataSource();
    void showCurrentPage();
    void layoutViews();
    void fitTitle();

    QList<TourViewData> m_dataSource;
    bool m_shouldShowFirstPageOnly = false;
    WeakDelegate<TourViewControllerDelegate> m_delegate;
    int m_headlineTop = 48;
    int m_carouselTop = 150;
    QFont m_titleFont; // as styled; the title may be drawn smaller to fit

    QPointer<CarouselView> m_dataCarousel;
    QPointer<Label> m_titleLabel;
    QPointer<Label> m_descriptionLabel;
    QPointer<PageControl> m_pageControl;
    QPointer<Button> m_closeButton;
    QPointer<SwipeGestureRecognizer> m_carouselLeftSwipeRecognizer;
    QPointer<SwipeGestureRecognizer> m_carouselRightSwipeRecognizer;
};
