#pragma once
// The headline of the badge detail: the congratulation and, after a flip from the bottom, the
// badge's title. `flipProgress` runs from 0 (congratulation face on) through 0.5 (edge on) to 1
// (title face on); each face is drawn squeezed to the height the turn leaves it. Main thread only.
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QPointer>

class BadgeHeadlineView : public View {
    Q_OBJECT
    Q_PROPERTY(qreal flipProgress READ flipProgress WRITE setFlipProgress)
    Q_PROPERTY(qreal congratulationScale READ congratulationScale WRITE setCongratulationScale)

public:
    explicit BadgeHeadlineView(QWidget *parent = nullptr);

    Label *headlineLabel() const { return m_headlineLabel; }
    Label *congratulationLabel() const { return m_congratulationLabel; }
    // Both labels' font; the congratulation's is this font times its scale.
    void setLabelFont(const QFont &font);
    // Keeps the title hidden whatever the flip (a screen without badges).
    void setHeadlineHidden(bool hidden);

    qreal flipProgress() const { return m_flipProgress; }
    void setFlipProgress(qreal progress);
    // The congratulation's size against its normal size (the award sequence pops it up).
    qreal congratulationScale() const { return m_congratulationScale; }
    void setCongratulationScale(qreal scale);

protected:
    void layoutSubviews() override;

private:
    QPointer<Label> m_headlineLabel;
    QPointer<Label> m_congratulationLabel;
    qreal m_flipProgress = 1;
    qreal m_congratulationScale = 1;
    QFont m_font;
    bool m_headlineHidden = false;
};
