/*
 * Draws the history's bar chart of up to ten heart rates. A drawing comes either from a list the
 * history hands in, or from a fetch of the current user's measurements of the selected type, which
 * requestRedraw queues on the main queue. A direct drawing clears m_redrawPending, so a queued
 * fetch that runs after it does nothing. loadView builds the labels and the background;
 * viewDidLoad adds the helper lines, the average line and the bar area, then makes the bars. Each
 * drawing cancels running animations, computes a Scale, places everything, and animates the bars
 * first and the average after them.
 */
#include "app/history/HistoryGraphViewController.h"

#include "app/history/BenchmarkBarView.h"
#include "app/tools/NumberHelper.h"
#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

const QString HistoryGraphViewController::kStoryboardIdentifier = QStringLiteral("HistoryGraphViewController");
const QString HistoryGraphViewController::kBackgroundImageName = QStringLiteral("diagram_bg_without_lines");
const QString HistoryGraphViewController::kAverageLineImageName = QStringLiteral("line_blue.png");

namespace {
constexpr int kValueLabelWidth = 27;
constexpr int kValueLabelHeight = 12;
// Inside the pill at the open end of the average line (its outline runs at x 281 and 319): a
// three-digit average is drawn smaller rather than over the outline.
constexpr QRect kAverageLabelFrame{282, 0, 37, 11};
constexpr qreal kAverageLabelMinimumFontSize = 6;
constexpr QRect kInfoLabelFrame{0, 97, 320, 14}; // clear of the bottom value's label (85 to 96)

QString upper(const QString &text)
{
    // Upper-cases with the device's locale, so that locale's case rules apply.
    return DeviceProfile::current().locale.toUpper(text);
}

QString number(int value)
{
    return Format::formatOr(QStringLiteral("%i"), {value}, QString());
}

// The ten newest of the measurements, newest first (each date read once).
QList<KDDatabaseHeartRateMeasurement::Ptr> newestTen(const QList<KDDatabaseHeartRateMeasurement::Ptr> &measurements)
{
    using Dated = std::pair<qint64, KDDatabaseHeartRateMeasurement::Ptr>;
    std::vector<Dated> dated;
    dated.reserve(size_t(measurements.size()));
    for (const auto &measurement : measurements) {
        if (!measurement)
            continue;
        const QDateTime date = measurement->date();
        // A measurement without a valid date gets the smallest key, so it sorts after every dated
        // one; null entries are dropped above.
        dated.emplace_back(date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), measurement);
    }
    // At most kBarCount: 14 measurements give 10, 3 give 3, none gives an empty list.
    const size_t count = std::min<size_t>(HistoryGraphViewController::kBarCount, dated.size());
    // Newest first; equal dates in the store's order.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.first > b.first; });
    QList<KDDatabaseHeartRateMeasurement::Ptr> newest;
    for (size_t i = 0; i < count; ++i)
        newest.append(dated[i].second);
    return newest;
}
}

HistoryGraphViewController::HistoryGraphViewController(QObject *parent) : ViewController(parent)
{
}

HistoryGraphViewController::Scale HistoryGraphViewController::scaleForRates(const QList<int> &rates, int areaHeight)
{
    // An empty list returns the all-zero Scale. The drawing never reaches this with no rates,
    // because it returns early on an empty list.
    Scale scale;
    if (rates.isEmpty())
        return scale;
    // Summed in 64 bits so that many large rates cannot overflow an int.
    qint64 sum = 0;
    int minimum = rates.first();
    int maximum = rates.first();
    for (int rate : rates) {
        sum += rate;
        minimum = std::min(minimum, rate);
        maximum = std::max(maximum, rate);
    }
    // Worked example: rates 72, 85 and 64 with areaHeight 77, where the helpers round 64 down to
    // 60 and 85 up to 90. Then lo = 50, hi = 100, mid = 75, k = 77 / 50 = 1.54 points per beat,
    // and average = 221 / 3 = 73.67, which becomes 73.
    scale.lo = NumberHelper::nearestLowerTenOfValue(float(minimum)) - 10;
    // Subtracting 10 from a lowest ten of 0 would give -10; the bottom is held at 0 instead.
    if (scale.lo <= 0)
        scale.lo = 0;
    scale.hi = NumberHelper::nearestHigherTenOfValue(float(maximum)) + 10;
    scale.mid = scale.lo + (scale.hi - scale.lo) / 2;
    // hi - lo is at least 20: the top is 10 above the highest rate's ten, the bottom 10 below the lowest's.
    scale.k = double(areaHeight) / double(std::max(1, scale.hi - scale.lo));
    // Truncated, not rounded: 73.67 and 73.99 both become 73.
    scale.average = int(double(sum) / double(rates.size()));
    return scale;
}

void HistoryGraphViewController::loadView()
{
    // The scene's own views: background, scale values, average value, caption, no-content label.
    auto *root = new View();
    // The root is 320 by 113, the chart area the history reserves; the background and the
    // no-content label fill it and follow its size.
    root->setFrame(QRect(0, 0, kAverageLineWidth, kHeight));
    m_backgroundImage = new ImageView(root);
    m_backgroundImage->setFrame(root->bounds());
    m_backgroundImage->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    m_maxBorderValueLabel = new Label(root);
    m_midBorderValueLabel = new Label(root);
    m_minBorderValueLabel = new Label(root);
    m_averageValueLabel = new Label(root);
    m_infoLabel = new Label(root);
    m_noContentLabel = new Label(root);
    const int bottom = kBarChartArea.y() + kBarChartArea.height();
    // Each scale label is centred on its level. With the area at y 14 and 77 high, the top sits at
    // 14, the middle at 91 - 38 = 53 and the bottom at 91, so the frames start at 8, 47 and 85.
    const std::pair<Label *, int> values[] = {{m_maxBorderValueLabel, kBarChartArea.y()},
                                              {m_midBorderValueLabel, bottom - kBarChartArea.height() / 2},
                                              {m_minBorderValueLabel, bottom}};
    for (const auto &[label, y] : values) {
        label->setFrame(QRect(0, y - kValueLabelHeight / 2, kValueLabelWidth, kValueLabelHeight));
        label->setTextAlignment(Qt::AlignRight);
    }
    m_averageValueLabel->setFrame(kAverageLabelFrame);
    m_averageValueLabel->setTextAlignment(Qt::AlignHCenter);
    m_averageValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_averageValueLabel->setMinimumFontSize(kAverageLabelMinimumFontSize);
    m_infoLabel->setFrame(kInfoLabelFrame);
    m_infoLabel->setTextAlignment(Qt::AlignHCenter);
    m_noContentLabel->setFrame(root->bounds());
    m_noContentLabel->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    m_noContentLabel->setTextAlignment(Qt::AlignHCenter);
    for (QWidget *child : std::initializer_list<QWidget *>{m_backgroundImage, m_maxBorderValueLabel, m_midBorderValueLabel,
                                                           m_minBorderValueLabel, m_averageValueLabel, m_infoLabel,
                                                           m_noContentLabel})
        root->addSubview(child);
    setView(root);
    // Runs after every outlet exists, since applyStyle styles each one by name.
    applyStyle();
}

void HistoryGraphViewController::applyStyle()
{
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("HistoryGraphViewController");
    sheet->styleElementWithStyles(view(), name);
    const std::pair<QObject *, const char *> outlets[] = {
        {m_backgroundImage, "backgroundImage"},         {m_maxBorderValueLabel, "maxBorderValueLabel"},
        {m_midBorderValueLabel, "midBorderValueLabel"}, {m_minBorderValueLabel, "minBorderValueLabel"},
        {m_averageValueLabel, "averageValueLabel"},     {m_infoLabel, "infoLabel"},
        {m_noContentLabel, "noContentLabel"},
    };
    // Each outlet is styled under the screen's name plus its own, e.g.
    // "HistoryGraphViewController.infoLabel", after the root is styled under the bare name.
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void HistoryGraphViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View *root = view();
    m_averageLineImage = new ImageView(Image::named(kAverageLineImageName), root);
    m_averageLineImage->setFrame(QRect(0, 0, kAverageLineWidth, kAverageLineHeight));
    // Stretched to its frame, so the sweep, which changes only x and width, keeps the picture
    // filling it.
    m_averageLineImage->setContentMode(ImageView::ScaleToFill);
    auto helperLine = [root] {
        // A 1-point strip across the chart area's width from x 30; drawings only change its y.
        auto *line = new View(QRect(kBarChartArea.x(), 0, kBarChartArea.width(), 1), root);
        line->setBackgroundColor(QColor(Qt::lightGray));
        line->setAlpha(0.5);
        return line;
    };
    m_maxHelperLineImage = helperLine();
    m_midHelperLineImage = helperLine();
    m_minHelperLineImage = helperLine();
    for (QWidget *child : std::initializer_list<QWidget *>{m_maxHelperLineImage, m_midHelperLineImage,
                                                           m_minHelperLineImage, m_averageLineImage})
        root->addSubview(child);
    // Bars live inside this rectangle, so their y counts from its top, and its height, 77, is each
    // drawing's areaHeight.
    m_barChartArea = new View(kBarChartArea, root);
    m_barChartArea->setBackgroundColor(Qt::transparent);
    root->addSubview(m_barChartArea);
    // The average's figure stands in the frame at the line's open end, over its pale fill.
    m_averageValueLabel->raise();
    // Must follow the bar area's creation, because the bars are placed in it.
    setBarAmount(kBarCount);
    // Keeps the size the style sheet gave in loadView but switches to the system font.
    m_noContentLabel->setFont(Font::systemFont(Font::size(m_noContentLabel->font())));
    // Resets the type to 0 and queues a fetch now that the view is loaded; a list handed in before
    // that turn replaces the fetch.
    setSelectedMeasurementType(0);
    localizeUI();
}

void HistoryGraphViewController::localizeUI()
{
    const KDLocalization &strings = KDLocalization::sharedLocalization();
    m_noContentLabel->setText(upper(strings.localizedStringWithKey(QStringLiteral("no measurements"),
                                                                   QStringLiteral("no measurements - title text"))));
    m_infoLabel->setText(upper(strings.localizedStringWithKey(QStringLiteral("last 10 measurements"),
                                                              QStringLiteral("last 10 measurements"))));
}

void HistoryGraphViewController::setBarAmount(int)
{
    // A bar destroyed elsewhere leaves a null QPointer, and deleting null does nothing.
    for (const QPointer<BenchmarkBarView> &bar : std::as_const(m_bars))
        delete bar.data();
    m_bars.clear();
    const int bottom = m_barChartArea->height();
    for (int i = 0; i < kBarCount; ++i) {
        // Bar i starts at the area's bottom with zero height; the tenth bar runs from x 235 to
        // 256, inside the 260-wide area.
        auto *bar = new BenchmarkBarView(QRect(kBarPitch * i + 1, bottom, kBarWidth, 0), m_barChartArea);
        bar->setTag(i);
        m_barChartArea->addSubview(bar);
        m_bars << bar;
    }
}

QList<BenchmarkBarView *> HistoryGraphViewController::barViews() const
{
    QList<BenchmarkBarView *> bars;
    for (const QPointer<BenchmarkBarView> &bar : m_bars)
        bars << bar.data();
    return bars;
}

void HistoryGraphViewController::setCurrentUser(const KDDatabaseUser::Ptr &user)
{
    m_currentUser = user;
    requestRedraw();
}

void HistoryGraphViewController::setSelectedMeasurementType(int type)
{
    m_selectedType = type;
    requestRedraw();
}

void HistoryGraphViewController::setSelectedMeasurementTypeAndMeasurementArray(int type, const QList<Measurement::Ptr> &measurements,
                                                                               double delay)
{
    m_selectedType = type;
    updateChartWithMeasurementsAndDelay(measurements, delay);
}

void HistoryGraphViewController::updateChartWithMeasurements(const QList<Measurement::Ptr> &measurements)
{
    updateChartWithMeasurementsAndDelay(measurements, 0);
}

void HistoryGraphViewController::requestRedraw()
{
    // Nothing is queued before the view loads. Repeated requests within one turn fold into a
    // single fetch.
    if (!isViewLoaded() || m_redrawPending)
        return;
    m_redrawPending = true;
    // The flag is checked again because a direct drawing made in the meantime clears it, and that
    // drawing must not be overwritten by the fetch.
    MainQueue::async(bindToLifetime(this, [this] {
        if (m_redrawPending)
            redrawFromStore();
    }));
}

void HistoryGraphViewController::redrawFromStore()
{
    m_redrawPending = false;
    // Without a user the list is empty, which draws the no-content state.
    const QList<Measurement::Ptr> measurements =
        m_currentUser ? m_currentUser->heartRateMeasurementsFilteredByType(m_selectedType) : QList<Measurement::Ptr>();
    updateChartWithMeasurementsAndDelay(newestTen(measurements), 0);
}

void HistoryGraphViewController::stopAnimations()
{
    Animator::shared().cancel(m_barAnimation);
    Animator::shared().cancel(m_averageAnimation);
    m_barAnimation = m_averageAnimation = 0;
}

void HistoryGraphViewController::updateChartWithMeasurementsAndDelay(const QList<Measurement::Ptr> &measurements, double delay)
{
    // The history may hand a list before the chart is shown; loading first makes every view used
    // below exist.
    loadViewIfNeeded();
    m_redrawPending = false; // what is given replaces a fetch that waits
    // Cancelled before frames are reset, so an old animation cannot overwrite the new frames.
    stopAnimations();
    m_backgroundImage->setImage(Image::named(kBackgroundImageName));
    const int areaHeight = m_barChartArea->height();
    if (measurements.isEmpty()) {
        m_noContentLabel->setHidden(false);
        for (QWidget *hidden : std::initializer_list<QWidget *>{m_minBorderValueLabel, m_midBorderValueLabel,
                                                                m_maxBorderValueLabel, m_averageValueLabel, m_infoLabel,
                                                                m_averageLineImage, m_minHelperLineImage,
                                                                m_midHelperLineImage, m_maxHelperLineImage})
            hidden->setHidden(true);
        for (BenchmarkBarView *bar : barViews()) {
            bar->setFrame(QRect(bar->x(), areaHeight, bar->width(), 0));
            bar->setHidden(true);
        }
        return;
    }
    const QList<Measurement::Ptr> drawn = measurements.mid(0, kBarCount);
    for (QWidget *shown : std::initializer_list<QWidget *>{m_minBorderValueLabel, m_midBorderValueLabel, m_maxBorderValueLabel,
                                                           m_averageValueLabel, m_infoLabel, m_averageLineImage,
                                                           m_minHelperLineImage, m_midHelperLineImage, m_maxHelperLineImage})
        shown->setHidden(false);
    m_noContentLabel->setHidden(true);

    QList<int> rates;
    for (const Measurement::Ptr &measurement : drawn)
        rates << (measurement ? measurement->heartRateValue().value_or(0) : 0);
    const Scale scale = scaleForRates(rates, areaHeight);
    m_minBorderValueLabel->setText(number(scale.lo));
    m_midBorderValueLabel->setText(number(scale.mid));
    m_maxBorderValueLabel->setText(number(scale.hi));

    // Bars: the oldest of the drawn on the left; all grow at once after the delay.
    const QList<BenchmarkBarView *> bars = barViews();
    std::vector<std::pair<BenchmarkBarView *, QRect>> grown;
    for (int i = 0; i < bars.size(); ++i) {
        BenchmarkBarView *bar = bars[i];
        bar->setFrame(QRect(bar->x(), areaHeight, bar->width(), 0));
        // Spare bars stay hidden: with 3 rates, bars 3 to 9 are hidden.
        if (i >= rates.size()) {
            bar->setHidden(true);
            continue;
        }
        // Rates are newest first, so bar i reads from the end. With 3 rates, bar 0 on the left
        // gets rates[2], the oldest, and bar 2 gets rates[0], the newest.
        const int rate = rates[int(rates.size()) - 1 - i];
        // With the example scale (lo 50, k 1.54), a rate of 85 gives 35 × 1.54 = 53.9 plus
        // kBucketInset, truncated. A rate equal to lo still gets the inset as its height.
        const int h = int((rate - scale.lo) * scale.k + BenchmarkBarView::kBucketInset);
        bar->setAlpha(0);
        bar->setHidden(false);
        // Each bar stays at zero height and alpha 0 for now. Its target, h high with its bottom on
        // the area's bottom, is applied inside the animation.
        grown.emplace_back(bar, QRect(bar->x(), areaHeight - h, bar->width(), h));
    }
    Animator::Options barOptions;
    barOptions.delay = delay;
    m_barAnimation = Animator::animate(kBarAnimationDuration, [&grown] {
        for (const auto &[bar, frame] : grown) {
            bar->setFrame(frame);
            bar->setAlpha(1);
        }
    }, {}, barOptions);

    // Average: its label fades in and its line sweeps in from the right once the bars stand.
    const int areaBottom = m_barChartArea->y() + areaHeight;
    // Placed without the bars' inset. With the area's bottom at 14 + 77 = 91 and the example
    // scale, 91 - 23 × 1.54 = 55.58, which truncates to 55.
    const int y = int(areaBottom - (scale.average - scale.lo) * scale.k);
    m_averageValueLabel->setAlpha(0);
    const QString average = upper(KDLocalization::sharedLocalization().localizedStringWithKey(
        QStringLiteral("avg"), QStringLiteral("Short version of Average")));
    m_averageValueLabel->setText(Format::formatOr(QStringLiteral("%@ %i"), {average, scale.average}, QString()));
    m_averageValueLabel->setCenter(QPoint(m_averageValueLabel->center().x(), y));
    const QRect line = m_averageLineImage->frame();
    const int lineRight = line.x() + line.width();
    // The line restarts zero wide at its right end and is centred on y: an 11-high line gets top y
    // - floor(5.5) = y - 5, e.g. 50 for y 55.
    m_averageLineImage->setFrame(QRect(lineRight, y - int(std::floor(line.height() / 2.0)), 0, line.height()));

    auto placeLine = [](View *helper, int top) { helper->setFrame(QRect(helper->x(), top, helper->width(), helper->height())); };
    placeLine(m_minHelperLineImage, areaBottom);
    // The middle uses the integer half of hi - lo: 50 / 2 = 25 gives 91 - 38.5, truncated to 52.
    // The top lands at 91 - 77 = 14, the area's top.
    placeLine(m_midHelperLineImage, int(areaBottom - scale.k * ((scale.hi - scale.lo) / 2)));
    placeLine(m_maxHelperLineImage, int(areaBottom - scale.k * (scale.hi - scale.lo)));

    Animator::Options averageOptions;
    // Starts once the bars stand: with delay 0.4 the sweep runs from 1.1 s to 1.6 s.
    averageOptions.delay = delay + kBarAnimationDuration;
    QPointer<Label> label = m_averageValueLabel;
    QPointer<ImageView> lineImage = m_averageLineImage;
    m_averageAnimation = Animator::animate(kAverageAnimationDuration, [label, lineImage] {
        label->setAlpha(1);
        const QRect from = lineImage->frame();
        // Shifts the left edge 320 to the left while widening to 320, so the line grows leftwards;
        // starting from x 320 it ends at 0.
        lineImage->setFrame(QRect(from.x() - kAverageLineWidth, from.y(), kAverageLineWidth, from.height()));
    }, {}, averageOptions);
}
