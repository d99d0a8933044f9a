#pragma once
// A row of image options: one button per option, side by side and equally wide, each showing its
// option's picture (its normal picture, or its selected picture while chosen) and, when titles are
// given, the chosen option's title below it. The measurement detail screen uses two: the measurement
// types (with titles) and the feelings.
//
// Selecting (`setSelectedIndex`, also what a tap does) shows the new option's selected picture and
// the old one's normal picture again; an index outside the options selects nothing (−1). A tap on
// the chosen option clears the selection when the row is unselectable (the default after building)
// and keeps it otherwise. Only a tap bounces the new picture (1.4 times its size over 0.15 s, back
// over 0.15 s, 1.1 times over 0.1 s, back over 0.1 s). The delegate hears the resulting selection
// after every call, tap or not.
//
// The pictures' sizes are kept per option in `widthConstraints` / `heightConstraints` (the bundle
// images' sizes, scaled during a bounce); the layout centres each picture on its button at that size.
// Main thread only. The row owns its buttons, pictures and titles; the delegate is not owned.
#include "app/detail/VisualOptionViewDelegate.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QStringList>

#include <vector>

class Button;
class ImageView;
class Label;

class HRVisualOptionView : public View {
    Q_OBJECT
public:
    static constexpr int kImageViewTagBase = 100; // picture i is tagged 100 + i
    static constexpr int kButtonTagBase = 1000;   // button i is tagged 1000 + i
    static constexpr int kTitleGap = 10;          // between a button and its title
    static constexpr int kTitleHeight = 12;
    static constexpr int kMinimumTitleWidth = 50;

    // One step of the bounce: the picture's size factor and the step's duration.
    struct BounceStep {
        double factor;
        double duration;
    };
    static const std::vector<BounceStep> &bounceSteps();
    static QColor titleColor(); // red 0.678, green 0.691, blue 0.710

    explicit HRVisualOptionView(QWidget *parent = nullptr);

    // Builds the row: one option per normal picture name; titles, when given, are as many as the
    // pictures. Makes the row unselectable and selects nothing (without telling the delegate).
    void setNormalOptionImages(const QStringList &normalOptionImages, const QStringList &selectedOptionImages,
                               const QStringList &optionTitles = QStringList());

    QStringList normalOptionImages() const { return m_normalOptionImages; }
    QStringList selectedOptionImages() const { return m_selectedOptionImages; }

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    bool isUnselectable() const { return m_isUnselectable; }
    void setIsUnselectable(bool unselectable) { m_isUnselectable = unselectable; }

    VisualOptionViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(VisualOptionViewDelegate *delegate) { m_delegate.set(delegate); }

    // The buttons' action: selects the tapped button's option as a tap.
    void onOptionClicked(Button *button);

    QList<Button *> imageButtons() const;
    QList<ImageView *> imageViews() const;
    QList<Label *> labels() const;
    QList<double> widthConstraints() const { return m_widthConstraints; }
    QList<double> heightConstraints() const { return m_heightConstraints; }
    // Whether the picture of the option is bouncing now.
    bool isBouncing(int index) const;

    QSize sizeThatFits(const QSize &size) const override;

protected:
    void layoutSubviews() override;

private:
    void clearOptions();
    ImageView *imageViewWithTag(int tag) const;
    QRect buttonFrame(int index) const;
    QRect imageFrame(int index) const;
    void bounce(int index);
    void runBounceStep(int index, size_t step, int generation);

    QStringList m_normalOptionImages;
    QStringList m_selectedOptionImages;
    QList<Button *> m_imageButtons;
    QList<ImageView *> m_imageViews;
    QList<Label *> m_labels;
    QList<double> m_heightConstraints;
    QList<double> m_widthConstraints;
    QList<QSizeF> m_imageSizes;          // the pictures' own sizes, where each bounce returns
    QList<int> m_bounceGenerations;      // a new bounce of an option ends the steps of the last one
    QList<int> m_bounceAnimations;       // the running step's animation per option, 0 when none
    int m_selectedIndex = -1;
    bool m_isUnselectable = true;
    bool m_optionWasClicked = false;
    WeakDelegate<VisualOptionViewDelegate> m_delegate;
};
