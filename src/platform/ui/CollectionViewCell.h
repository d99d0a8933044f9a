#pragma once
// A cell of a collection view: a content view for the cell's own views above an optional background
// view and a selected background view (shown while selected or highlighted). A click inside emits
// `tapped`; the collection view selects the item. Subclasses place their views in `layoutSubviews`
// (call the base first). Main thread only.
#include "platform/ui/CollectionReusableView.h"

class CollectionViewCell : public CollectionReusableView {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted)

public:
    explicit CollectionViewCell(QWidget *parent = nullptr);

    View *contentView() const { return m_contentView; }
    View *backgroundView() const { return m_backgroundView; }
    // The cell owns the views it is given (the previous one is deleted).
    void setBackgroundView(View *view);
    View *selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(View *view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;

Q_SIGNALS:
    void tapped();

protected:
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateSelectedBackground();

    View *m_contentView;
    View *m_backgroundView = nullptr;
    View *m_selectedBackgroundView = nullptr;
    bool m_selected = false;
    bool m_highlighted = false;
    QPoint m_pressPoint;
};
