#pragma once
// A table cell with the grouped look: a card (drawn whole, in `cardColor`, with corners of 7 points
// at the top of a first or single cell and at the bottom of a last or single cell), left and right
// edge shadows, the top piece of a first or single cell, the bottom piece of a last or single cell,
// and a divider line at the bottom of every cell but the last, all in a background container
// installed as the cell's background view. `cellType` (the cell's place in its section) decides the
// pieces; the table base view controller sets it. The geometry is laid out for a table 320 points
// wide. The content view, the default labels and the accessory sit inside the card.
//
// Default images: "table_shadow_left.png", "table_shadow_right.png", "table_top.png" and
// "table_bottom" from the bundle; when the bundle has none, a built-in drawing of each is used (the
// pieces then only shade the card's rounded ends). Subclasses may replace the four images after
// construction. Main thread only; the cell owns its views.
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"

class ImageView;

class KDUTableBaseCell : public TableViewCell {
    Q_OBJECT
    Q_PROPERTY(int cellType READ cellType WRITE setCellType)
    Q_PROPERTY(Image leftShadowImage READ leftShadowImage WRITE setLeftShadowImage)
    Q_PROPERTY(Image rightShadowImage READ rightShadowImage WRITE setRightShadowImage)
    Q_PROPERTY(Image topImage READ topImage WRITE setTopImage)
    Q_PROPERTY(Image bottomImage READ bottomImage WRITE setBottomImage)
    Q_PROPERTY(QColor cardColor READ cardColor WRITE setCardColor)

public:
    enum CellType { Middle = 0, First = 1, Last = 2, Single = 3 };

    explicit KDUTableBaseCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    int cellType() const { return m_cellType; }
    void setCellType(int type);

    Image leftShadowImage() const { return m_leftShadowImage; }
    void setLeftShadowImage(const Image &image);
    Image rightShadowImage() const { return m_rightShadowImage; }
    void setRightShadowImage(const Image &image);
    Image topImage() const { return m_topImage; }
    void setTopImage(const Image &image) { m_topImage = image; setNeedsLayout(); }
    Image bottomImage() const { return m_bottomImage; }
    void setBottomImage(const Image &image) { m_bottomImage = image; setNeedsLayout(); }

    QColor cardColor() const;
    void setCardColor(const QColor &color);
    // The card's inside for the cell's type (cell coordinates): where content belongs.
    QRect cardRect() const;

    ImageView *leftShadowImageView() const { return m_leftShadowImageView; }
    ImageView *rightShadowImageView() const { return m_rightShadowImageView; }
    // Made during a layout when the type needs them; null otherwise.
    ImageView *topImageView() const { return m_topImageView; }
    ImageView *bottomImageView() const { return m_bottomImageView; }
    View *dividerView() const { return m_dividerView; }
    View *backgroundContainerView() const { return m_backgroundContainerView; }
    View *cardView() const { return m_cardView; }

    // The image of that name from the bundle, or the built-in drawing of the default piece.
    static Image defaultImage(const QString &name);

protected:
    QRect contentRectForBounds(const QRect &bounds) const override;
    void layoutSubviews() override;
    void addTopView();
    void addBottomView();

private:
    int m_cellType = Middle;
    Image m_leftShadowImage;
    Image m_rightShadowImage;
    Image m_topImage;
    Image m_bottomImage;
    ImageView *m_leftShadowImageView = nullptr;
    ImageView *m_rightShadowImageView = nullptr;
    ImageView *m_topImageView = nullptr;
    ImageView *m_bottomImageView = nullptr;
    View *m_dividerView = nullptr;
    View *m_cardView = nullptr;
    View *m_backgroundContainerView = nullptr;
};
