/*
 * Builds the start-up screen's views once the view loads (a splash picture filling the screen, the
 * logo, a large white spinner and a hidden server label), places them on each layout pass around
 * the logo's rest frame, and plays a one-shot entrance animation. animateLoadingCompletionHandler
 * loads and lays out the view, stores the block, cancels any running animation, lifts the logo one
 * height above rest and slides it back while the spinner fades in. A generation counter lets only
 * the latest call's completion reach animationDidFinish, which clears the animation id and runs
 * the stored block.
 */
#include "app/views/startup/StartUpLoadingViewController.h"

#include "app/tools/Tools.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stylesheet/KDStyleSheet.h"

const QString StartUpLoadingViewController::kTallSplashImageName = QStringLiteral("Default-568h.png");
const QString StartUpLoadingViewController::kShortSplashImageName = QStringLiteral("Default.png");
const QString StartUpLoadingViewController::kLogoImageName = QStringLiteral("splash_logo");

QString StartUpLoadingViewController::splashImageName()
{
    // Tools::isIphone5 picks the tall picture; every other device gets the short one.
    return Tools::isIphone5() ? kTallSplashImageName : kShortSplashImageName;
}

namespace {
// The logo's centre lies this far above the middle of the screen; the spinner sits below it.
constexpr int kLogoRaise = 40;
constexpr int kIndicatorGap = 36;
constexpr int kServerLabelHeight = 20;
constexpr int kServerLabelBottomMargin = 12;
}

StartUpLoadingViewController::StartUpLoadingViewController(QObject *parent)
    : ViewController(parent)
{
}

void StartUpLoadingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View *root = view();
    m_splashImageView = new ImageView(root);
    m_splashImageView->setObjectName(QStringLiteral("StartUpLoadingViewController.splashImageView"));
    m_splashImageView->setContentMode(ImageView::ScaleAspectFill);
    m_splashImageView->setImage(Image::named(splashImageName()));

    m_logoImageView = new ImageView(Image::named(kLogoImageName), root);
    m_logoImageView->setObjectName(QStringLiteral("StartUpLoadingViewController.logoImageView"));

    m_activityIndicator = new ActivityIndicatorView(ActivityIndicatorView::WhiteLarge, root);
    m_activityIndicator->setObjectName(QStringLiteral("StartUpLoadingViewController.activityIndicator"));

    m_serverLabel = new Label(root);
    m_serverLabel->setObjectName(QStringLiteral("StartUpLoadingViewController.serverLabel"));
    m_serverLabel->setTextAlignment(Qt::AlignHCenter);
    m_serverLabel->setHidden(true);

    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("StartUpLoadingViewController");
    // Styling waits until every subview exists; the server label gets its own style name on top of
    // the root's.
    sheet->styleElementWithStyles(root, name);
    sheet->styleElementWithStyles(m_serverLabel, name + QStringLiteral(".serverLabel"));
}

QRect StartUpLoadingViewController::logoRestFrame() const
{
    // Before viewDidLoad there is no logo, so callers get an empty rect.
    if (!m_logoImageView)
        return {};
    // view() is not const, so the const method casts to reach the bounds.
    const QRect bounds = const_cast<StartUpLoadingViewController *>(this)->view()->bounds();
    const QSize size = m_logoImageView->image().size().toSize();
    // Example: bounds 320×568 and a 100×60 logo give x = (320−100)/2 = 110 and y = 284−40−30 =
    // 214, so the logo's centre sits at 244, 40 points above the middle.
    return QRect(QPoint((bounds.width() - size.width()) / 2, bounds.height() / 2 - kLogoRaise - size.height() / 2), size);
}

void StartUpLoadingViewController::viewDidLayoutSubviews()
{
    const QRect bounds = view()->bounds();
    m_splashImageView->setFrame(bounds);
    // The logo is placed by the animation while it runs.
    if (!isAnimating())
        m_logoImageView->setFrame(logoRestFrame());
    const QRect logo = logoRestFrame();
    const QSize spinner = ActivityIndicatorView::sizeForStyle(ActivityIndicatorView::WhiteLarge);
    // QRect::bottom() is the last row inside, so +1 is the first row below; with the example logo
    // (bottom 273) the spinner's top is 274+36 = 310.
    m_activityIndicator->setFrame(QRect(QPoint((bounds.width() - spinner.width()) / 2, logo.bottom() + 1 + kIndicatorGap), spinner));
    // A 20-point strip across the full width, 12 points above the bottom: y = 568−12−20 = 536 on a
    // 568-point screen.
    m_serverLabel->setFrame(QRect(0, bounds.height() - kServerLabelBottomMargin - kServerLabelHeight, bounds.width(), kServerLabelHeight));
}

void StartUpLoadingViewController::animateLoadingCompletionHandler(std::function<void()> block)
{
    // Loading and laying out first gives the logo a valid rest frame even when the screen is not
    // yet on screen.
    loadViewIfNeeded();
    viewDidLayoutSubviews();
    m_block = std::move(block);
    // The cancelled animation's completion carries an older generation, so it cannot run the new
    // block.
    if (isAnimating())
        Animator::shared().cancel(m_animationId);
    m_activityIndicator->startAnimating();
    const QRect rest = logoRestFrame();
    // Start one logo height above rest: the example logo starts at y = 214−60 = 154.
    m_logoImageView->setFrame(rest.translated(0, -rest.height()));
    m_activityIndicator->setAlpha(0);
    ImageView *logo = m_logoImageView;
    ActivityIndicatorView *indicator = m_activityIndicator;
    AnimationOptions options;
    options.curve = AnimationCurve::EaseInOut;
    m_animationId = Animator::animate(
        kAnimationDuration,
        [logo, indicator, rest] {
            logo->setFrame(rest);
            indicator->setAlpha(1);
        },
        bindToLifetime(this, [this, generation = ++m_generation](bool) {
            // A later call took the animation over: its own completion follows.
            if (generation == m_generation)
                animationDidFinish();
        }),
        options);
}

void StartUpLoadingViewController::animationDidFinish()
{
    // Zeroing the id first makes isAnimating() false before the block runs.
    m_animationId = 0;
    // The block runs once, even when it replaces this screen.
    std::function<void()> block = std::move(m_block);
    m_block = nullptr;
    if (block)
        block();
}
