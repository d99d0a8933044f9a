#pragma once
// The numbered step header of the registration: a line across its middle and one numbered mark per
// step, evenly spread. Marks of passed steps and of the current one are highlighted and their
// numbers take the active colour; the line runs to the centre of the current mark. Laid out once
// from its size at creation.
//
// Main thread only. The view owns its marks, labels and line.
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "profile/views/KDColoredProgressView.h"

#include <QList>

class KDStepProgressView : public View {
    Q_OBJECT
public:
    // The line's colour at creation (the flow tints it from its sheet).
    static const QColor kDefaultTint;

    KDStepProgressView(const QRect &frame, int numberOfSteps, const Image &normalStepImage, const Image &highlightedStepImage,
                       QWidget *parent = nullptr);

    int numberOfSteps() const { return m_numberOfSteps; }
    int activeStepIndex() const { return m_activeStepIndex; }
    // -1: no step is active (no mark lit, no line).
    void setActiveStepIndex(int index);

    QColor stepLabelsActiveColor() const { return m_activeColor; }
    void setStepLabelsActiveColor(const QColor &color);
    QColor stepLabelsInactiveColor() const { return m_inactiveColor; }
    void setStepLabelsInactiveColor(const QColor &color);

    KDColoredProgressView *progressView() const { return m_progressView; }
    QList<ImageView *> stepImageViews() const { return m_stepImageViews; }
    QList<Label *> stepLabels() const { return m_stepLabels; }
    // The width of one step and the centre of step k, in points.
    int stepWidth() const { return m_stepWidth; }
    int stepCenter(int index) const;

private:
    void applyColors();

    KDColoredProgressView *m_progressView = nullptr;
    Image m_stepBackgroundImageHighlighted;
    Image m_stepBackgroundImage;
    QList<ImageView *> m_stepImageViews;
    QList<Label *> m_stepLabels;
    int m_numberOfSteps = 0;
    int m_activeStepIndex = -1;
    int m_stepWidth = 0;
    QColor m_activeColor;
    QColor m_inactiveColor;
    bool m_colorsSet = false;
};
