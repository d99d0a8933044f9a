/*
 * Draws a table cell as one slice of a grouped card. A CardView fills the cell with a rounded
 * rectangle whose ends are round only at a section's start or end. A divider line separates cells,
 * two narrow shadow views flank the card, and cap images sit above a first cell and below a last
 * one. The constructor builds the background pieces once. layoutSubviews places every piece from
 * the cell's height and m_cellType, and rebuilds the cap views on each pass. Images come from
 * named resources, with drawn substitutes when a name is missing.
 */
#include "table/KDUTableBaseCell.h"

#include "platform/ui/Drawing.h"
#include "platform/ui/ImageView.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const char *const kLeftShadow = "table_shadow_left.png";
const char *const kRightShadow = "table_shadow_right.png";
const char *const kTop = "table_top.png";
const char *const kBottom = "table_bottom";
const int kCardWidth = 297; // from x 11 to 308: the shadows' outer edges
const qreal kCardRadius = 7;
const int kCardLeft = 12;     // the card's outer edge (between the shadows' columns)
const int kCardOuterWidth = 296;
const int kInsideLeft = 13;   // the card's inside: from the left shadow to the right one
const int kInsideWidth = 293;

// An edge shadow: a soft grey column, darker towards the card.
Image drawnShadow(bool left)
{
    Drawing drawing(QSizeF(2, 1), 2);
    QLinearGradient gradient(0, 0, 2, 0);
    // The left shadow runs from alpha 25 at its outer edge to 90 next to the card; the right one
    // is the mirror image.
    gradient.setColorAt(left ? 0 : 1, QColor(0, 0, 0, 25));
    gradient.setColorAt(left ? 1 : 0, QColor(0, 0, 0, 90));
    drawing.painter().fillRect(QRectF(0, 0, 2, 1), gradient);
    return Image(drawing.pixmap());
}

// The piece above a first cell (or below a last one): a soft shade just outside the card's rounded
// end, which the card view draws whole.
Image drawnCap(bool top)
{
    // Only the outline of a rounded rectangle is drawn, with no fill. The top path starts 3 down
    // and runs past the image's bottom, so only its upper corners and sides show. The bottom path
    // spans y -14 to 2.9, so only its lower rounded end lies inside.
    const int height = top ? 9 : 6;
    Drawing drawing(QSizeF(kCardWidth, height), 2);
    QPainter &painter = drawing.painter();
    QPainterPath path;
    // The piece sits at y -3 (top) or h - 3 (bottom); the card's edge is 3.5 or 1.5 points in.
    if (top)
        path.addRoundedRect(QRectF(1, 3, kCardWidth - 2, height + kCardRadius), kCardRadius, kCardRadius);
    else
        path.addRoundedRect(QRectF(1, -2 * kCardRadius, kCardWidth - 2, 2 * kCardRadius + 2.9), kCardRadius, kCardRadius);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    return Image(drawing.pixmap());
}

// The card: a rounded rectangle whose ends are round only where the section begins or ends.
class CardView : public View {
public:
    explicit CardView(QWidget *parent = nullptr) : View(parent)
    {
        setObjectName(QStringLiteral("KDUTableBaseCell.card"));
        setUserInteractionEnabled(false);
    }
    QColor color = Qt::white;
    bool roundTop = false;
    bool roundBottom = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Ends that are not round run past the view, so only the round ones show their corners.
        const qreal top = roundTop ? 0.5 : -2 * kCardRadius;
        const qreal bottom = roundBottom ? height() - 0.5 : height() + 2 * kCardRadius;
        painter.setPen(QPen(QColor(0, 0, 0, 70), 1));
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0.5, top, width() - 1, bottom - top), kCardRadius, kCardRadius);
    }
};
}

Image KDUTableBaseCell::defaultImage(const QString &name)
{
    // A named image always wins; a drawn substitute exists only for the four known names, and any
    // other missing name gives a null Image.
    Image image = Image::named(name);
    if (!image.isNull())
        return image;
    if (name == QLatin1String(kLeftShadow))
        return drawnShadow(true);
    if (name == QLatin1String(kRightShadow))
        return drawnShadow(false);
    if (name == QLatin1String(kTop))
        return drawnCap(true);
    if (name == QLatin1String(kBottom))
        return drawnCap(false);
    return Image();
}

KDUTableBaseCell::KDUTableBaseCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(reuseIdentifier, parent)
{
    setObjectName(QStringLiteral("KDUTableBaseCell"));
    // The images are kept so the setters can replace them and layoutSubviews can size the caps
    // from them.
    m_leftShadowImage = defaultImage(QString::fromLatin1(kLeftShadow));
    m_rightShadowImage = defaultImage(QString::fromLatin1(kRightShadow));
    m_topImage = defaultImage(QString::fromLatin1(kTop));
    m_bottomImage = defaultImage(QString::fromLatin1(kBottom));

    m_dividerView = new View();
    m_dividerView->setObjectName(QStringLiteral("KDUTableBaseCell.divider"));
    m_dividerView->setBackgroundColor(Qt::white);
    // A 1-point line at the top of the 2-point divider, as wide as the card's inside; the rest of
    // the divider shows white.
    auto *line = new View(QRect(0, 0, 293, 1), m_dividerView);
    line->setBackgroundColor(QColor(0, 0, 0, qRound(255 * 0.15)));

    m_leftShadowImageView = new ImageView(m_leftShadowImage, nullptr);
    m_rightShadowImageView = new ImageView(m_rightShadowImage, nullptr);

    m_cardView = new CardView();

    m_backgroundContainerView = new View();
    m_backgroundContainerView->setObjectName(QStringLiteral("KDUTableBaseCell.background"));
    m_backgroundContainerView->addSubview(m_cardView);
    m_backgroundContainerView->addSubview(m_dividerView);
    m_backgroundContainerView->addSubview(m_leftShadowImageView);
    m_backgroundContainerView->addSubview(m_rightShadowImageView);

    // The plain cell background gives way to the drawn pieces.
    setBackgroundColor(Qt::transparent);
    setBackgroundView(m_backgroundContainerView);
}

QColor KDUTableBaseCell::cardColor() const
{
    // The cast holds because m_cardView is always the CardView the constructor creates.
    return static_cast<CardView *>(m_cardView)->color;
}

void KDUTableBaseCell::setCardColor(const QColor &color)
{
    static_cast<CardView *>(m_cardView)->color = color;
    m_cardView->update();
}

QRect KDUTableBaseCell::cardRect() const
{
    const int h = height();
    // Example with h 44, giving x 13 and width 293: First gets y 6..42, Single 6..41, Last 0..41,
    // any other type 0..42. qMax keeps a very short cell from getting a negative height.
    const bool first = m_cellType == First || m_cellType == Single;
    const bool last = m_cellType == Last || m_cellType == Single;
    const int top = first ? 6 : 0;
    const int bottom = last ? h - 3 : h - 2; // above the bottom piece, or above the divider
    return QRect(kInsideLeft, top, kInsideWidth, qMax(0, bottom - top));
}

QRect KDUTableBaseCell::contentRectForBounds(const QRect &) const
{
    // The bounds are ignored; the content area is always the card's inside for the current height
    // and type.
    return cardRect();
}

void KDUTableBaseCell::setCellType(int type)
{
    // An unchanged type skips the relayout.
    if (type == m_cellType)
        return;
    m_cellType = type;
    layoutSubviews();
}

void KDUTableBaseCell::setLeftShadowImage(const Image &image)
{
    m_leftShadowImage = image;
    m_leftShadowImageView->setImage(image);
}

void KDUTableBaseCell::setRightShadowImage(const Image &image)
{
    m_rightShadowImage = image;
    m_rightShadowImageView->setImage(image);
}

void KDUTableBaseCell::addTopView()
{
    // At most one top view exists; layoutSubviews deletes and clears it before each pass, so every
    // pass builds a fresh one.
    if (m_topImageView)
        return;
    m_topImageView = new ImageView(m_topImage, nullptr);
    m_topImageView->setObjectName(QStringLiteral("KDUTableBaseCell.top"));
    if (View *background = backgroundView())
        background->addSubview(m_topImageView);
}

void KDUTableBaseCell::addBottomView()
{
    if (m_bottomImageView)
        return;
    m_bottomImageView = new ImageView(m_bottomImage, nullptr);
    m_bottomImageView->setObjectName(QStringLiteral("KDUTableBaseCell.bottom"));
    if (View *background = backgroundView())
        background->addSubview(m_bottomImageView);
}

void KDUTableBaseCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    // The container is set near the end of the constructor, after the card, divider and shadow
    // views, so once it is set, all of them exist.
    if (!m_backgroundContainerView)
        return; // still constructing
    const int h = height();
    m_dividerView->setFrame(QRect(13, h - 2, 293, 2));
    m_backgroundContainerView->setFrame(QRect(0, 0, 320, h));

    // The caps are dropped on each pass and rebuilt only for types that need them, so a cell
    // changed from First to another type loses its top cap.
    delete m_topImageView;
    m_topImageView = nullptr;
    delete m_bottomImageView;
    m_bottomImageView = nullptr;

    m_dividerView->setHidden(m_cellType == Last);
    auto *card = static_cast<CardView *>(m_cardView);
    card->roundTop = m_cellType == First || m_cellType == Single;
    card->roundBottom = m_cellType == Last || m_cellType == Single;
    m_cardView->setFrame(QRect(kCardLeft, 0, kCardOuterWidth, h));
    m_cardView->update();
    // Example with h 44: First shadows run from y 6 for 38, Single from 6 for 35, and Last from 0
    // for 41. Single and Last therefore stop where the bottom cap begins, and any other type spans
    // the whole height.
    int y = 0;
    int shadowHeight = h;
    switch (m_cellType) {
    case Single:
        addTopView();
        addBottomView();
        y = 6;
        shadowHeight = h - 9;
        break;
    case Last:
        addBottomView();
        y = 0;
        shadowHeight = h - 3;
        break;
    case First:
        addTopView();
        y = 6;
        shadowHeight = h - 6;
        break;
    default:
        break;
    }
    // x 11 and 306 with width 2 put the shadows at the outer edges of the 297-point span from 11
    // to 308.
    m_leftShadowImageView->setFrame(QRect(11, y, 2, qMax(0, shadowHeight)));
    m_rightShadowImageView->setFrame(QRect(306, y, 2, qMax(0, shadowHeight)));
    // The top cap starts 3 above the cell and the bottom cap 3 above its end; both take their size
    // from their images, so a named replacement of another size moves their far edge.
    if (m_topImageView)
        m_topImageView->setFrame(QRect(QPoint(11, -3), m_topImage.size().toSize()));
    if (m_bottomImageView)
        m_bottomImageView->setFrame(QRect(QPoint(11, h - 3), m_bottomImage.size().toSize()));
}
