/*
 * Keeps a row of tappable picture options, with its selection, titles and bounce animations, in
 * step. setNormalOptionImages rebuilds the row and fills parallel per-option lists (buttons,
 * pictures, sizes, bounce counters) that share one index. A tap reaches setSelectedIndex through
 * onOptionClicked, which swaps pictures, shows or hides titles, bounces only on taps and then
 * tells the delegate. A bounce is a chain of animation steps, each step's completion starting the
 * next. layoutSubviews places everything from the current width but leaves a bouncing picture
 * alone.
 */
#include "app/detail/HRVisualOptionView.h"

#include "platform/LifetimeGuard.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

const std::vector<HRVisualOptionView::BounceStep> &HRVisualOptionView::bounceSteps()
{
    // Factors scale the picture's own size: a 40 × 40 picture goes to 56, back to 40, to 44, back
    // to 40, taking 0.5 s in all.
    static const std::vector<BounceStep> steps{{1.4, 0.15}, {1.0, 0.15}, {1.1, 0.1}, {1.0, 0.1}};
    return steps;
}

QColor HRVisualOptionView::titleColor()
{
    return QColor::fromRgbF(0.678f, 0.691f, 0.710f, 1.0f);
}

HRVisualOptionView::HRVisualOptionView(QWidget *parent) : View(parent)
{
}

void HRVisualOptionView::clearOptions()
{
    // The pictures are deleted with their parent buttons; every list is then emptied so that
    // indices start again at 0.
    qDeleteAll(m_imageButtons);
    qDeleteAll(m_labels);
    m_imageButtons.clear();
    m_imageViews.clear(); // children of the buttons
    m_labels.clear();
    m_heightConstraints.clear();
    m_widthConstraints.clear();
    m_imageSizes.clear();
    m_bounceGenerations.clear();
    m_bounceAnimations.clear();
}

void HRVisualOptionView::setNormalOptionImages(const QStringList &normalOptionImages, const QStringList &selectedOptionImages,
                                               const QStringList &optionTitles)
{
    // Each rebuild makes the row unselectable again; a caller that wants a sticky selection sets
    // it afterwards.
    m_isUnselectable = true;
    clearOptions();
    m_imageButtons.reserve(normalOptionImages.size());
    m_labels.reserve(optionTitles.size());
    for (int i = 0; i < normalOptionImages.size(); ++i) {
        auto *button = new Button(this, Button::Custom);
        // The tags carry the option index; onOptionClicked and imageViewWithTag get it back by
        // subtracting the base.
        button->setTag(kButtonTagBase + i);
        button->addAction([this, button] { onOptionClicked(button); });
        addSubview(button);
        m_imageButtons.append(button);

        const Image image = Image::named(normalOptionImages[i]);
        auto *imageView = new ImageView(image, button);
        imageView->setContentMode(ImageView::ScaleAspectFit);
        imageView->setUserInteractionEnabled(false); // the button takes the tap
        imageView->setTag(kImageViewTagBase + i);
        button->addSubview(imageView);
        m_imageViews.append(imageView);
        // The bundle size is both the resting size and the first constraint, and every list
        // appended here stays aligned with the buttons.
        m_imageSizes.append(image.size());
        m_widthConstraints.append(image.size().width());
        m_heightConstraints.append(image.size().height());
        m_bounceGenerations.append(0);
        m_bounceAnimations.append(0);
    }
    for (const QString &title : optionTitles) {
        auto *label = new Label(this);
        label->setFont(Font::boldSystemFont(9));
        label->setTextColor(titleColor());
        label->setBackgroundColor(Qt::transparent);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(7);
        label->setText(title);
        addSubview(label);
        label->setHidden(true);
        m_labels.append(label);
    }
    // Reset directly, not through setSelectedIndex, so the delegate hears nothing.
    m_selectedIndex = -1;
    m_normalOptionImages = normalOptionImages;
    m_selectedOptionImages = selectedOptionImages;
    layoutSubviews();
}

QList<Button *> HRVisualOptionView::imageButtons() const
{
    return m_imageButtons;
}

QList<ImageView *> HRVisualOptionView::imageViews() const
{
    return m_imageViews;
}

QList<Label *> HRVisualOptionView::labels() const
{
    return m_labels;
}

ImageView *HRVisualOptionView::imageViewWithTag(int tag) const
{
    for (ImageView *view : m_imageViews) {
        if (view->tag() == tag)
            return view;
    }
    return nullptr;
}

void HRVisualOptionView::onOptionClicked(Button *button)
{
    if (!button)
        return;
    m_optionWasClicked = true;
    setSelectedIndex(button->tag() - kButtonTagBase);
}

void HRVisualOptionView::setSelectedIndex(int index)
{
    const int old = m_selectedIndex;
    m_selectedIndex = index;
    // The old picture is restored when the selection moves, or on the same index in an
    // unselectable row. For example, old 2, index 2, unselectable: picture 2 turns normal, its
    // title hides, and the else branch below clears the selection.
    if (old != -1 && (old != index || m_isUnselectable)) {
        if (ImageView *view = imageViewWithTag(kImageViewTagBase + old))
            view->setImage(Image::named(m_normalOptionImages.value(old)));
        if (old >= 0 && old < m_labels.size())
            m_labels[old]->setHidden(true);
    }
    if (old != index) {
        // An index with no selected picture or picture view selects nothing. For example, 7 in a
        // row of five becomes −1.
        if (index < 0 || index >= m_selectedOptionImages.size() || index >= m_imageViews.size()) {
            m_selectedIndex = -1;
        } else {
            if (ImageView *view = imageViewWithTag(kImageViewTagBase + index))
                view->setImage(Image::named(m_selectedOptionImages[index]));
            if (index < m_labels.size())
                m_labels[index]->setHidden(false);
            if (m_optionWasClicked)
                bounce(index);
        }
    } else if (m_isUnselectable) {
        m_selectedIndex = -1; // a second tap clears
    }
    // The delegate may delete this row; the guard stops the flag reset from touching a deleted
    // object.
    QPointer<HRVisualOptionView> self(this);
    if (VisualOptionViewDelegate *delegate = m_delegate.get())
        delegate->visualOptionViewDidSelectIndex(this, m_selectedIndex);
    if (self)
        m_optionWasClicked = false;
}

bool HRVisualOptionView::isBouncing(int index) const
{
    return index >= 0 && index < m_bounceAnimations.size() && m_bounceAnimations[index] != 0;
}

void HRVisualOptionView::bounce(int index)
{
    // A higher generation makes any chain still running for this option stop at its next step.
    const int generation = ++m_bounceGenerations[index];
    runBounceStep(index, 0, generation);
}

void HRVisualOptionView::runBounceStep(int index, size_t step, int generation)
{
    if (index >= m_imageViews.size() || m_bounceGenerations[index] != generation)
        return;
    const std::vector<BounceStep> &steps = bounceSteps();
    if (step >= steps.size()) {
        m_bounceAnimations[index] = 0;
        return;
    }
    m_widthConstraints[index] = m_imageSizes[index].width() * steps[step].factor;
    m_heightConstraints[index] = m_imageSizes[index].height() * steps[step].factor;
    QPointer<ImageView> view = m_imageViews[index];
    const QRect target = imageFrame(index);
    // Each step's completion starts the next one with the same generation. The returned animation
    // id marks the option as bouncing until the chain passes its last step.
    m_bounceAnimations[index] = Animator::animate(
        steps[step].duration, [&] { view->setFrame(target); },
        bindToLifetime(this, [this, index, step, generation](bool) { runBounceStep(index, step + 1, generation); }));
}

QRect HRVisualOptionView::buttonFrame(int index) const
{
    const int count = int(m_imageButtons.size());
    if (count == 0)
        return QRect();
    const int w = width();
    // The edges come from integer division, so the widths add up to the full width: 322 px over
    // five buttons gives edges 0, 64, 128, 193, 257 and 322.
    const int left = w * index / count;
    const int right = w * (index + 1) / count;
    // With titles, the buttons leave 22 px at the bottom for the gap and the title.
    const int h = m_labels.isEmpty() ? height() : std::max(0, height() - kTitleGap - kTitleHeight);
    return QRect(left, 0, right - left, h);
}

QRect HRVisualOptionView::imageFrame(int index) const
{
    const QRect button = buttonFrame(index);
    const int w = int(std::lround(m_widthConstraints.value(index)));
    const int h = int(std::lround(m_heightConstraints.value(index)));
    // Centred in button coordinates, because the picture is the button's child; a picture larger
    // than its button gets negative offsets.
    return QRect((button.width() - w) / 2, (button.height() - h) / 2, w, h);
}

void HRVisualOptionView::layoutSubviews()
{
    for (int i = 0; i < m_imageButtons.size(); ++i) {
        const QRect button = buttonFrame(i);
        m_imageButtons[i]->setFrame(button);
        // A bouncing picture keeps its animated frame; setting it here would cut the bounce short.
        if (!isBouncing(i))
            m_imageViews[i]->setFrame(imageFrame(i));
        if (i < m_labels.size()) {
            // A title is at least 50 px wide and centred on its button, so it can overhang a
            // narrow button.
            const int labelWidth = std::max(kMinimumTitleWidth, button.width());
            m_labels[i]->setFrame(QRect(button.center().x() + 1 - labelWidth / 2, button.bottom() + 1 + kTitleGap,
                                        labelWidth, kTitleHeight));
        }
    }
}

QSize HRVisualOptionView::sizeThatFits(const QSize &size) const
{
    double tallest = 0;
    for (const QSizeF &image : m_imageSizes)
        tallest = std::max(tallest, image.height());
    // Room for the largest bounce, and for the titles below the buttons.
    int h = int(std::ceil(tallest * bounceSteps().front().factor));
    if (!m_labels.isEmpty())
        h += kTitleGap + kTitleHeight;
    return QSize(size.width(), h);
}
