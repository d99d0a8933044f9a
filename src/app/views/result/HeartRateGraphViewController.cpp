/*
 * Builds and drives the result graphic. viewDidLoad creates the scale image, three value labels
 * and the bubble, styles them from the global sheet and lays them out with the bubble showing 0.
 * updateGraphForMeasurement collects the current user's rates of the measurement's type and hands
 * them to updateGraph, which picks the zone bar or the personal range. Each of those sets the
 * image and label texts, asks HeartRateGraphScale for a placement and passes it to
 * animateToPlacement. m_bubbleLeft and m_arrowLeft hold the target placement for later layouts,
 * and while a glide runs (m_bubbleAnimation nonzero) layout leaves the bubble alone.
 */
#include "app/views/result/HeartRateGraphViewController.h"

#include "app/views/AttributedLabel.h"
#include "app/views/result/HeartRateBubbleView.h"
#include "common/KDLocalization.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "stylesheet/KDStyleSheet.h"

#include <algorithm>
#include <cmath>

const QString HeartRateGraphViewController::kZoneBarImageName = QStringLiteral("after_measurement_bar.png");
const QString HeartRateGraphViewController::kPersonalRangeImageName = QStringLiteral("after_measurement_bar2.png");

namespace {
const QString kLowZoneText = QStringLiteral("< 60");
const QString kMidZoneText = QStringLiteral("60 - 90");
const QString kHighZoneText = QStringLiteral("> 90");
const QString kLowRangeFormat = QStringLiteral("| %d");
const QString kHighRangeFormat = QStringLiteral("%d |");
// Measurement type that always gets the zone bar, however many rates the user has stored.
constexpr int kGeneralType = 1;
constexpr int kScaleGap = 2;   // between the pointer's tip and the scale
constexpr int kLabelGap = 4;   // between the scale and its labels

QString upper(const QString &text)
{
    // Upper-cases with the current device profile's locale, so the casing follows the user's
    // language settings.
    return DeviceProfile::current().locale.toUpper(text);
}
}

HeartRateGraphViewController::HeartRateGraphViewController(QObject *parent) : ViewController(parent)
{
}

double HeartRateGraphViewController::scaleInset()
{
    // The scale starts where the pointer's centre lies when the bubble sits at the view's left
    // edge with its pointer at the least inset I, that is I + A/2.
    return HeartRateBubbleView::kArrowMinInset + HeartRateBubbleView::kArrowWidth / 2.0;
}

void HeartRateGraphViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View *root = view();
    m_graphImageView = new ImageView(root);
    m_minValueLabel = new Label(root);
    m_midValueLabel = new Label(root);
    m_maxValueLabel = new Label(root);
    m_bubbleView = new HeartRateBubbleView(root);
    // Added in this order, so the bubble is the last sibling, above the scale and labels.
    for (QWidget *child : std::initializer_list<QWidget *>{m_graphImageView, m_minValueLabel, m_midValueLabel,
                                                           m_maxValueLabel, m_bubbleView})
        root->addSubview(child);
    applyStyle();
    // The first placement counts the figure up from 0, and the completion of that glide switches
    // this off again.
    m_animateHeartRateValue = true;
    localizeUI();
    // Shows 0 until the first updateGraph, which is where the count-up starts from.
    m_bubbleView->showHeartRate(0);
    // No glide can be running yet, so the bubble is laid out too, at its stored left of 0.
    layoutViews(true);
}

void HeartRateGraphViewController::applyStyle()
{
    m_graphImageView->setContentMode(ImageView::ScaleToFill);
    for (Label *label : {m_minValueLabel.data(), m_midValueLabel.data(), m_maxValueLabel.data()})
        label->setTextAlignment(Qt::AlignHCenter);
    // Colours and fonts come from the application's sheet: the screen ("HeartRateGraphViewController")
    // and each control ("HeartRateGraphViewController.<outlet>").
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("HeartRateGraphViewController");
    sheet->styleElementWithStyles(view(), name);
    // Each selector is the screen's name, a dot and the outlet name, for example
    // "HeartRateGraphViewController.minValueLabel".
    const std::pair<QObject *, const char *> outlets[] = {
        {m_graphImageView, "graphImageView"},   {m_minValueLabel, "minValueLabel"},
        {m_midValueLabel, "midValueLabel"},     {m_maxValueLabel, "maxValueLabel"},
        {m_bubbleView, "bubbleView"},           {bubbleValueLabel(), "bubbleValueLabel"},
        {bubbleValueUnitLabel(), "bubbleValueUnitLabel"}, {bubbleBackgroundLabel(), "bubbleBackgroundLabel"},
        {bubbleArrowView(), "bubbleArrowView"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void HeartRateGraphViewController::localizeUI()
{
    bubbleValueUnitLabel()->setText(upper(KDLocalization::sharedLocalization().localizedStringWithKey(
        QStringLiteral("bpm"), QStringLiteral("unit bpm (beats per minute)"))));
}

AttributedLabel *HeartRateGraphViewController::bubbleValueLabel() const
{
    // Null until viewDidLoad has created the bubble; the three bubble accessors below follow the
    // same rule.
    return m_bubbleView ? m_bubbleView->valueLabel() : nullptr;
}

Label *HeartRateGraphViewController::bubbleValueUnitLabel() const
{
    return m_bubbleView ? m_bubbleView->unitLabel() : nullptr;
}

Label *HeartRateGraphViewController::bubbleBackgroundLabel() const
{
    return m_bubbleView ? m_bubbleView->backgroundLabel() : nullptr;
}

ImageView *HeartRateGraphViewController::bubbleArrowView() const
{
    return m_bubbleView ? m_bubbleView->arrowView() : nullptr;
}

HeartRateGraphScale::Constants HeartRateGraphViewController::constants() const
{
    HeartRateGraphScale::Constants c;
    // Before the bubble has a parent, the width falls back to 320 points.
    c.viewWidth = rootView() ? rootView()->width() : 320;
    c.arrowWidth = HeartRateBubbleView::kArrowWidth;
    c.arrowMinInset = HeartRateBubbleView::kArrowMinInset;
    c.bubbleWidth = HeartRateBubbleView::kBubbleWidth;
    // The scale spans the view minus the inset on both sides, clamped at 0 for very narrow views.
    // For example, an inset of 20 in a 320-point view gives G = 280.
    c.graphWidth = std::max(0.0, c.viewWidth - 2 * scaleInset());
    return c;
}

QWidget *HeartRateGraphViewController::rootView() const
{
    // The bubble is a direct child of view(), so this is the root view once loaded and null
    // before.
    return m_bubbleView ? m_bubbleView->parentWidget() : nullptr;
}

int HeartRateGraphViewController::contentTop() const
{
    const int h = rootView() ? rootView()->height() : kContentHeight;
    // Centres the 100-point content block vertically; a 160-point view puts it at 30. A shorter
    // view clamps the top to 0, and with no root the top is also 0.
    return std::max(0, (h - kContentHeight) / 2);
}

QRect HeartRateGraphViewController::bubbleFrame() const
{
    return QRect(int(std::lround(m_bubbleLeft)), contentTop(), HeartRateBubbleView::kBubbleWidth, HeartRateBubbleView::kHeight);
}

void HeartRateGraphViewController::viewDidLayoutSubviews()
{
    // While a placement glide runs, only the scale and labels are laid out, so the bubble's
    // animated frame is not cut short. After the glide ends, the next layout pins the bubble to
    // the stored target.
    layoutViews(m_bubbleAnimation == 0);
}

void HeartRateGraphViewController::layoutViews(bool includingBubble)
{
    if (!m_graphImageView)
        return;
    const HeartRateGraphScale::Constants c = constants();
    const int left = int(std::lround(scaleInset()));
    const int g = int(std::lround(c.graphWidth));
    // From the content top downwards: the bubble with its pointer, a 2-point gap, then the
    // 14-point scale.
    const int scaleTop = contentTop() + HeartRateBubbleView::kHeight + kScaleGap;
    m_graphImageView->setFrame(QRect(left, scaleTop, g, kScaleHeight));
    layoutValueLabels();
    if (includingBubble && m_bubbleView) {
        m_bubbleView->setFrame(bubbleFrame());
        m_bubbleView->arrowView()->setFrame(m_bubbleView->arrowFrameForLeft(m_arrowLeft));
    }
}

void HeartRateGraphViewController::layoutValueLabels()
{
    const HeartRateGraphScale::Constants c = constants();
    const int left = int(std::lround(scaleInset()));
    const int g = int(std::lround(c.graphWidth));
    // Labels start 4 points under the scale: content top + bubble height + 2 + 14 + 4.
    const int labelTop = contentTop() + HeartRateBubbleView::kHeight + kScaleGap + kScaleHeight + kLabelGap;
    // Side by side, never over one another: under the zone bar each label centred under its zone
    // (a third each); under the personal range the limits at the ends (a quarter each) and the
    // wider title between them.
    const int side = m_scale == Scale::PersonalRange ? g / 4 : g / 3;
    // With G = 280, the zone bar gives 93, 94 and 93 points, the middle label absorbing the
    // rounding. The personal range gives 70, 140 and 70.
    m_minValueLabel->setFrame(QRect(left, labelTop, side, kLabelHeight));
    m_maxValueLabel->setFrame(QRect(left + g - side, labelTop, side, kLabelHeight));
    m_midValueLabel->setFrame(QRect(left + side, labelTop, g - 2 * side, kLabelHeight));
}

void HeartRateGraphViewController::updateGraphForMeasurement(const KDDatabaseHeartRateMeasurement::Ptr &measurement)
{
    if (!measurement)
        return;
    // A missing type becomes 0, and the user's measurements are filtered by that same value.
    const int type = measurement->measurementType().value_or(0);
    std::vector<int> rates;
    if (m_currentUser) {
        for (const KDDatabaseHeartRateMeasurement::Ptr &m : m_currentUser->heartRateMeasurementsFilteredByType(type)) {
            // Null entries and entries without a rate are skipped, so `rates` can be shorter than
            // the user's list.
            if (const std::optional<int> rate = m ? m->heartRateValue() : std::nullopt)
                rates.push_back(*rate);
        }
    }
    // A missing rate becomes 0, which updateGraph then clamps.
    updateGraph(type, measurement->heartRateValue().value_or(0), rates);
}

void HeartRateGraphViewController::updateGraph(int measurementType, int heartRate, const std::vector<int> &ratesOfType)
{
    loadViewIfNeeded();
    const int rate = HeartRateGraphScale::clampedHeartRate(heartRate);
    // For example, type 2 with rates {72} shows the zone bar, type 2 with {72, 80} shows the
    // personal range, and type 1 always shows the zone bar.
    if (ratesOfType.size() < 2 || measurementType == kGeneralType)
        updateGraphToHeartRateBar(rate);
    else
        updateGraphToPersonalRange(rate, ratesOfType);
}

float HeartRateGraphViewController::widthScaleFactorForHeartRate(int heartRate) const
{
    return HeartRateGraphScale::widthScaleFactorForHeartRate(heartRate);
}

void HeartRateGraphViewController::updateGraphToHeartRateBar(int heartRate)
{
    loadViewIfNeeded();
    // m_scale must be set before layoutValueLabels, which sizes the labels by it (thirds here).
    m_scale = Scale::ZoneBar;
    layoutValueLabels();
    m_graphImageView->setImage(Image::named(kZoneBarImageName));
    // Resets the left and right alignments that a previous personal range may have set.
    for (Label *label : {m_minValueLabel.data(), m_midValueLabel.data(), m_maxValueLabel.data()})
        label->setTextAlignment(Qt::AlignHCenter);
    m_minValueLabel->setText(kLowZoneText);
    m_maxValueLabel->setText(kHighZoneText);
    m_midValueLabel->setText(kMidZoneText);
    m_midValueLabel->layoutIfNeeded();

    const float f = widthScaleFactorForHeartRate(heartRate);
    animateToPlacement(heartRate, HeartRateGraphScale::zoneBarPlacement(f, constants()));
}

void HeartRateGraphViewController::updateGraphToPersonalRange(int heartRate, const std::vector<int> &rates)
{
    loadViewIfNeeded();
    m_scale = Scale::PersonalRange;
    layoutValueLabels();
    m_graphImageView->setImage(Image::named(kPersonalRangeImageName));
    // Kept so personalRange() reports what the labels show. For example, rate 84 with rates {72,
    // 95} gives a range of 70 to 100.
    m_range = HeartRateGraphScale::personalRange(heartRate, rates);

    m_minValueLabel->setTextAlignment(Qt::AlignLeft);
    // Left and right alignment put the limits at the scale's ends, as "| 70" and "100 |".
    m_minValueLabel->setText(Format::formatOr(kLowRangeFormat, {m_range.low}, QString()));
    m_maxValueLabel->setTextAlignment(Qt::AlignRight);
    m_maxValueLabel->setText(Format::formatOr(kHighRangeFormat, {m_range.high}, QString()));
    m_midValueLabel->setTextAlignment(Qt::AlignHCenter);
    m_midValueLabel->setText(upper(KDLocalization::sharedLocalization().localizedStringWithKey(
        QStringLiteral("Personal Range"), QStringLiteral("Personal range - of all heartrate taken by the user"))));
    m_midValueLabel->layoutIfNeeded();

    // For example, 84 in the range 70 to 100 gives r = 14 / 30 ≈ 0.47.
    const float r = HeartRateGraphScale::personalRangeFraction(heartRate, m_range);
    animateToPlacement(heartRate, HeartRateGraphScale::personalRangePlacement(r, constants()));
}

void HeartRateGraphViewController::animateToPlacement(int heartRate, const HeartRateGraphScale::Placement &placement)
{
    // The count-up runs over the same 1.5 s as the glide. Later placements set the figure at once,
    // unless an earlier count is still running.
    if (m_animateHeartRateValue)
        m_bubbleView->countUp(0, heartRate, kAnimationDuration);
    else if (!m_bubbleView->isCountingUp())
        m_bubbleView->showHeartRate(heartRate); // never left at 0 when the count was switched off first

    // The target is stored first, so layouts after the glide keep the bubble there.
    m_bubbleLeft = placement.bubbleLeft;
    m_arrowLeft = placement.arrowLeft;
    const QRect bubble = bubbleFrame();
    const QRect arrow = m_bubbleView->arrowFrameForLeft(m_arrowLeft);
    QPointer<HeartRateBubbleView> bubbleView = m_bubbleView;
    // The completion needs the id that animate returns only afterwards, so it reads the id through
    // this holder, which is filled in once animate returns.
    auto idHolder = std::make_shared<int>(0);
    Animator::Options options;
    options.curve = Animator::Curve::EaseOut;
    const int id = Animator::animate(
        kAnimationDuration,
        [&] {
            bubbleView->setFrame(bubble);
            bubbleView->arrowView()->setFrame(arrow);
        },
        bindToLifetime(this, [this, idHolder](bool) {
            // Only the latest glide clears the id. An earlier glide that finishes after a newer
            // one has started leaves the newer id, so layout keeps off the bubble.
            if (m_bubbleAnimation == *idHolder)
                m_bubbleAnimation = 0;
            // Any finishing glide ends count-up mode, so later placements show the figure
            // directly.
            m_animateHeartRateValue = false;
        }),
        options);
    *idHolder = id;
    m_bubbleAnimation = id;
}

void HeartRateGraphViewController::updateHeartRateValueString(int heartRate)
{
    loadViewIfNeeded();
    // Sets the figure without a count-up and leaves the bubble's frame where it is.
    m_bubbleView->showHeartRate(heartRate);
}
