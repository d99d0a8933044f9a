/*
 * Runs the tour screen. viewDidLoad builds the title, carousel, dots, text and close button,
 * styles them, fills the page list, reloads the carousel and lays everything out. The controller
 * is also the carousel's data source and delegate: it counts the pages, makes one TourCarouselView
 * per page with its picture, places the pages around a cylinder and, when a scroll animation ends,
 * copies the front page's title and text into the labels and lays out again. Swipes, arrow keys
 * and taps on the dots all end in a call to the carousel's scrollToItemAtIndex. Layout reads
 * m_headlineTop and m_carouselTop, which viewDidLoad adjusts once, and m_titleFont, which is
 * captured after styling and from which fitTitle shrinks the title.
 */
#include "app/views/tour/TourViewController.h"

#include "app/tools/HeartrateStyleSheet.h"
#include "app/tools/Tools.h"
#include "app/views/CloseCrossImage.h"
#include "app/views/PageControl.h"
#include "app/views/tour/TourCarouselView.h"
#include "app/views/tour/TourViewControllerDelegate.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "platform/ui/Button.h"
#include "platform/ui/CarouselView.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// These are the storyboard and scene names for this screen, the analytics event logged each time
// the screen appears, and the image names of the three pages.
const QString TourViewController::kStoryboardName = QStringLiteral("MainStoryboard");
const QString TourViewController::kStoryboardIdentifier = QStringLiteral("TourViewController");
const QString TourViewController::kOpenedEvent = QStringLiteral("Settings.Tour.Opened");
const QString TourViewController::kMeasureImageName = QStringLiteral("tour_measure");
const QString TourViewController::kHistoryImageName = QStringLiteral("tour_history");
const QString TourViewController::kRestingImageName = QStringLiteral("tour_restinghr");

namespace {
// All sizes are in pixels. fitTitle measures the title against kTitleHeight and never goes below
// kSmallestTitleFont.
constexpr int kCloseButtonSize = 44;
constexpr int kTitleHeight = 72;  // three lines of the title font
constexpr int kSmallestTitleFont = 13;
constexpr int kPageControlHeight = 18;
constexpr int kDescriptionHeight = 150;
constexpr int kHorizontalMargin = 24;
}

TourViewController::TourViewController(QObject *parent) : ViewController(parent)
{
}

TourViewController::~TourViewController()
{
    // The carousel goes with the view in the base class's destructor, when this object is no tour
    // any more but not yet gone as a QObject: unset it here.
    if (m_dataCarousel) {
        m_dataCarousel->setDataSource(nullptr);
        m_dataCarousel->setDelegate(nullptr);
    }
}

TourViewControllerDelegate *TourViewController::delegate() const
{
    return m_delegate.get();
}

void TourViewController::setDelegate(TourViewControllerDelegate *delegate)
{
    m_delegate.set(delegate);
}

void TourViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The list is empty until fillDataSource runs, so if the carousel asks for a count in the
    // meantime it gets zero.
    m_dataSource.clear();
    // setupViews must run before applyStyle, because applyStyle uses the controls it creates.
    // applyStyle must run before any layout, because it captures m_titleFont, which fitTitle
    // starts from.
    setupViews();
    applyStyle();

    // Carousel: pages on a cylinder, no bounce, no touch scrolling (only the swipes move it).
    m_dataCarousel->setDataSource(this);
    m_dataCarousel->setDelegate(this);
    // Both recognizers watch the root view and route to one handler, which reads the direction
    // from the recognizer. A leftward swipe brings the next page.
    m_carouselLeftSwipeRecognizer = new SwipeGestureRecognizer(
        view(), SwipeGestureRecognizer::Direction::Left, [this](SwipeGestureRecognizer &r) { handleCarouselSwipeFrom(r); });
    m_carouselRightSwipeRecognizer = new SwipeGestureRecognizer(
        view(), SwipeGestureRecognizer::Direction::Right, [this](SwipeGestureRecognizer &r) { handleCarouselSwipeFrom(r); });
    // A mouse drags more slowly than a finger swipes: past half a page it turns the page all the same.
    for (SwipeGestureRecognizer *recognizer : {m_carouselLeftSwipeRecognizer.data(), m_carouselRightSwipeRecognizer.data()})
        recognizer->setSlowSwipeDistance(TourCarouselView::kWidth / 2.0);
    // The arrow keys and the dots turn the pages too.
    view()->setFocusPolicy(Qt::ClickFocus);
    // Left and right key presses reach eventFilter this way. viewDidAppear then gives the view
    // focus so that the keys work without a click first.
    view()->installEventFilter(this);
    // The dots send the page that was tapped to. The guard is there because the QPointer reads
    // null once the carousel is destroyed.
    connect(m_pageControl, &PageControl::valueChanged, this, [this](int page) {
        if (m_dataCarousel)
            m_dataCarousel->scrollToItemAtIndex(page, true);
    });

    // On other screens both tops move up: the headline from 48 to 28 and the carousel from 150 to
    // 100.
    if (!Tools::isIphone5()) {
        m_headlineTop -= 20;
        m_carouselTop -= 50;
    }
    // The pages have to exist before the reload, so that the count, the dots and the labels
    // reflect them. The layout comes last, so the labels already hold text when they are sized.
    fillDataSource();
    reloadCarousel();
    layoutViews();
}

void TourViewController::setupViews()
{
    // Each control gets the root view as its Qt parent, so the root deletes them, and the QPointer
    // members then read null.
    View *root = view();
    m_titleLabel = new Label(root);
    m_dataCarousel = new CarouselView(root);
    m_pageControl = new PageControl(root);
    m_descriptionLabel = new Label(root);
    m_closeButton = new Button(root, Button::Custom);
    for (QWidget *child : std::initializer_list<QWidget *>{m_titleLabel, m_dataCarousel, m_pageControl,
                                                           m_descriptionLabel, m_closeButton})
        root->addSubview(child);
    m_closeButton->addAction([this] { closeButtonPressed(); });
}

void TourViewController::applyStyle()
{
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setNumberOfLines(0);
    m_descriptionLabel->setTextAlignment(Qt::AlignHCenter);
    m_descriptionLabel->setNumberOfLines(0);
    m_dataCarousel->setBackgroundColor(Qt::transparent);
    m_pageControl->setBackgroundColor(Qt::transparent);
    m_closeButton->setImage(Image(closeCrossImage(2.0, HeartrateStyleSheet::colorForVariableName(QStringLiteral("$textColorDark")))));
    // Colours and fonts come from the application's sheet: the screen ("TourViewController") and
    // each control ("TourViewController.<outlet>").
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("TourViewController");
    sheet->styleElementWithStyles(view(), name);
    // For example, the title label is styled under "TourViewController.titleLabel".
    const std::pair<QObject *, const char *> outlets[] = {
        {m_titleLabel, "titleLabel"},     {m_descriptionLabel, "descriptionLabel"}, {m_pageControl, "pageControl"},
        {m_closeButton, "closeButton"},   {m_dataCarousel, "dataCarousel"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
    // A font styled in points has a pixelSize of -1. QFontInfo turns it into pixels so that
    // fitTitle can count down one pixel at a time.
    m_titleFont = m_titleLabel->font();
    if (m_titleFont.pixelSize() <= 0)
        m_titleFont.setPixelSize(QFontInfo(m_titleFont).pixelSize());
}

void TourViewController::fillDataSource()
{
    // Devices with a flash get instructions that mention covering the flash too.
    const QString measureText = Tools::deviceHasFlash()
        ? KDLocalizedString(QStringLiteral("Lightly place your index finger on the camera lens and flash on the back of your phone. "
                                           "Make sure the lens and flash are fully covered. Hold until the measurement is complete."))
        : KDLocalizedString(QStringLiteral("Lightly place your index finger on the camera lens on the back of your phone. "
                                           "Make sure the lens is fully covered. Hold until the measurement is complete."));
    TourViewData measure(KDLocalizedString(QStringLiteral("How to Measure"), QStringLiteral("How To Measure - as title")),
                         Image::named(kMeasureImageName), measureText);
    // In single-page mode the measuring page is retitled and stands alone, and the other two pages
    // are never built.
    if (m_shouldShowFirstPageOnly) {
        measure.setTitle(KDLocalizedString(QStringLiteral("No Measurement Result: \n Check Position of your Finger"),
                                           QStringLiteral("No Measurement Result: (new line) Check Position of your Finger")));
        m_dataSource = {measure};
        return;
    }
    TourViewData history(KDLocalizedString(QStringLiteral("History Info"), QStringLiteral("History Info - as title")),
                         Image::named(kHistoryImageName),
                         KDLocalizedString(QStringLiteral("On the history page you will see your past measurements. "
                                                          "Use the filter to analyze the history of your measurement types.")));
    TourViewData resting(KDLocalizedString(QStringLiteral("How to Measure Your Resting Heart Rate (HR)"),
                                           QStringLiteral("How to Measure Your Resting Heart Rate (HR) - as title")),
                         Image::named(kRestingImageName),
                         KDLocalizedString(QStringLiteral("Measure your resting HR in the morning 2 minutes after waking up. "
                                                          "Activate the notification setting for a reminder. If you are doing "
                                                          "endurance sports, your resting heart rate will decrease over time.")));
    // The list order is the page order: carousel item index i shows m_dataSource[i].
    m_dataSource = {measure, history, resting};
}

void TourViewController::reloadCarousel()
{
    // Before the view loads there is no carousel, so the call does nothing.
    if (!m_dataCarousel)
        return;
    m_dataCarousel->reloadData();
    m_pageControl->setNumberOfPages(int(m_dataSource.size()));
    // In single-page mode the dots stay hidden.
    m_pageControl->setHidden(m_shouldShowFirstPageOnly);
    // The labels show the page in front from the start (and after every scroll).
    showCurrentPage();
}

void TourViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The view takes focus here so that the arrow keys reach eventFilter at once.
    view()->setFocus(Qt::OtherFocusReason);
    KDEventLog::sharedLog().logEvent(kOpenedEvent);
}

void TourViewController::viewDidLayoutSubviews()
{
    layoutViews();
}

// The title always starts from the styled font, so a shorter title grows back to full size. The
// font then shrinks one pixel at a time. For example, with a 20 px font and a title that wraps to
// 96 px at 20 px, 80 px at 18 px and 70 px at 17 px, the loop stops at 17.
void TourViewController::fitTitle()
{
    QFont font = m_titleFont;
    // The height is unbounded so that sizeThatFits reports the full wrapped height at the label's
    // width.
    const QSize room(m_titleLabel->width(), QWIDGETSIZE_MAX);
    m_titleLabel->setFont(font);
    // The floor wins: at 13 px the loop stops even when the text is still taller than 72.
    while (font.pixelSize() > kSmallestTitleFont && m_titleLabel->sizeThatFits(room).height() > kTitleHeight) {
        font.setPixelSize(font.pixelSize() - 1);
        m_titleLabel->setFont(font);
    }
}

void TourViewController::layoutViews()
{
    // This returns before the view has loaded, because the controls do not exist yet.
    if (!m_dataCarousel)
        return;
    const int w = view()->width();
    // The close button is 44 square, 6 px from the right edge and 20 px from the top. With a width
    // of 320 its left edge is at 270.
    m_closeButton->setFrame(QRect(w - kCloseButtonSize - 6, 20, kCloseButtonSize, kCloseButtonSize));
    // The title keeps clear of the close cross on both sides (so it stays centred), and a title that
    // would need more than its three lines there gets a smaller font.
    const int side = m_closeButton->isHidden() ? kHorizontalMargin
                                               : std::max(kHorizontalMargin, w - m_closeButton->frame().left() + 4);
    m_titleLabel->setFrame(QRect(side, m_headlineTop, w - 2 * side, kTitleHeight));
    fitTitle();
    m_dataCarousel->setFrame(QRect(0, m_carouselTop, w, TourCarouselView::kHeight));
    // With the carousel top at 150, the dots sit at y = 349 (150 + 191 + 8), 18 px high, and the
    // text starts at 375.
    const int below = m_carouselTop + TourCarouselView::kHeight + 8;
    m_pageControl->setFrame(QRect(0, below, w, kPageControlHeight));
    // The text hangs below the dots: its label is as high as the text needs (at most kDescriptionHeight).
    const int textWidth = w - 2 * kHorizontalMargin;
    // The text label is only as tall as its wrapped text at this width, and never taller than 150.
    const int textHeight = std::min(kDescriptionHeight, m_descriptionLabel->sizeThatFits(QSize(textWidth, kDescriptionHeight)).height());
    m_descriptionLabel->setFrame(QRect(kHorizontalMargin, below + kPageControlHeight + 8, textWidth, textHeight));
}

bool TourViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the filter also sees the events of a view being destroyed.
    if (event->type() == QEvent::KeyPress && watched == view()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // As the swipes: the right arrow brings the next page, as a leftward swipe does.
            handleCarouselSwipe(key == Qt::Key_Right ? SwipeGestureRecognizer::Direction::Left
                                                     : SwipeGestureRecognizer::Direction::Right);
            // The arrow key is consumed here. Other keys and events pass on to the base class.
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

void TourViewController::closeButtonPressed()
{
    // When no delegate is set, or it has gone, the press does nothing.
    if (TourViewControllerDelegate *d = delegate())
        d->tourCloseButtonPressed(*this);
}

void TourViewController::handleCarouselSwipeFrom(SwipeGestureRecognizer &recognizer)
{
    handleCarouselSwipe(recognizer.direction());
}

void TourViewController::handleCarouselSwipe(SwipeGestureRecognizer::Direction direction)
{
    if (!m_dataCarousel)
        return;
    const int current = m_dataCarousel->currentItemIndex();
    // The target is one more or one less than the current index and is passed to the carousel as
    // it stands. For example, a rightward swipe on page 0 asks for index -1.
    const int target = direction == SwipeGestureRecognizer::Direction::Left ? current + 1 : current - 1;
    m_dataCarousel->scrollToItemAtIndex(target, true);
}

int TourViewController::numberOfItemsInCarousel(CarouselView &carousel)
{
    Q_UNUSED(carousel)
    return int(m_dataSource.size());
}

// A new page view is made on each call, and reusingView is ignored. An index outside the list
// gives a page with no picture.
View *TourViewController::carouselViewForItemAtIndex(CarouselView &carousel, int index, View *reusingView)
{
    Q_UNUSED(carousel)
    Q_UNUSED(reusingView)
    auto *item = new TourCarouselView(QRect(0, 0, TourCarouselView::kWidth, TourCarouselView::kHeight));
    item->setBackgroundColor(Qt::transparent);
    if (index >= 0 && index < m_dataSource.size())
        item->tourImageView()->setImage(m_dataSource[index].image());
    return item;
}

// The pages sit on a circle of n pages. For n = 3, tan(π/3) ≈ 1.732 gives 160 / 1.732 ≈ 92.4,
// which is raised to the floor of 160. For n = 6, tan(π/6) ≈ 0.577 gives a radius of about 277.
// The floor also catches n = 1 and n = 2, where the division gives a negative or near-zero radius.
QVector3D TourViewController::carouselItemTransformForOffset(CarouselView &carousel, double offset, const QVector3D &base)
{
    Q_UNUSED(carousel)
    const int n = int(m_dataSource.size());
    if (n <= 0)
        return base;
    const double halfWidth = TourCarouselView::kWidth / 2.0;
    const double tangent = std::tan(M_PI / n);
    const double radius = std::max(halfWidth, std::isfinite(halfWidth / tangent) ? halfWidth / tangent : halfWidth);
    // An item at offset 1 with n = 3 is at 120°: x = 160·sin 120° ≈ 138.6 and z = 160·cos 120° −
    // 160 = −240. Offset 0 adds nothing, so the front page stays at base.
    const double angle = 2.0 * M_PI * offset / n;
    return base + QVector3D(float(radius * std::sin(angle)), 0.0f, float(radius * std::cos(angle) - radius));
}

double TourViewController::carouselValueForOption(CarouselView &carousel, Option option, double value)
{
    Q_UNUSED(carousel)
    switch (option) {
    // Both fade bounds answer 0.0. Every other option keeps the carousel's own value.
    case Option::FadeMin:
    case Option::FadeMax:
        return 0.0;
    default:
        return value;
    }
}

// The labels change only when the animation ends, so the old title and text stay visible while the
// carousel moves.
void TourViewController::carouselDidEndScrollingAnimation(CarouselView &carousel)
{
    Q_UNUSED(carousel)
    showCurrentPage();
}

// This does nothing when there is no carousel or the current index falls outside the list. It lays
// out again afterwards, because the new title may need a different font and the text label's
// height follows the new text.
void TourViewController::showCurrentPage()
{
    const int index = m_dataCarousel ? m_dataCarousel->currentItemIndex() : -1;
    if (index < 0 || index >= m_dataSource.size())
        return;
    m_titleLabel->setText(m_dataSource[index].title());
    m_descriptionLabel->setText(m_dataSource[index].descriptionText());
    m_pageControl->setCurrentPage(index);
    layoutViews();
}
