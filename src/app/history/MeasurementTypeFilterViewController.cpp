/*
 * Runs the filter strip as a collection of six buttons, with this controller as its data source
 * and delegate. loadView builds the root and a collection that uses the flow layout passed in.
 * viewDidLoad then puts the plain chart background behind the collection and the grid-lines
 * picture above it, registers the cell factory and styles the root, so the collection has to exist
 * before viewDidLoad runs. The first time the button for m_selectedType is dequeued while the
 * collection has no selection, that button is marked selected and remembered in m_selectedCell
 * until the first choice. setDescriptiveTextInsteadOfFilters tears down the root's content and
 * puts a centred message in its place; after that the collection pointer is null.
 */
#include "app/history/MeasurementTypeFilterViewController.h"

#include "app/history/MeasurementTypeFilterCell.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "stylesheet/KDStyleSheet.h"

const QString MeasurementTypeFilterViewController::kBackgroundImageName = QStringLiteral("diagram_bg_without_lines.png");
const QString MeasurementTypeFilterViewController::kLinesImageName = QStringLiteral("diagram_bg_filter_lines.png");

namespace {
constexpr int kDescriptiveTextInset = 30;
}

QColor MeasurementTypeFilterViewController::descriptiveTextColor()
{
    return QColor::fromRgbF(0.726f, 0.0f, 0.396f);
}

// Only the layout is stored here; the collection that uses it is created in loadView.
MeasurementTypeFilterViewController::MeasurementTypeFilterViewController(const CollectionViewFlowLayout &layout, QObject *parent)
    : ViewController(parent), m_layout(layout)
{
}

void MeasurementTypeFilterViewController::loadView()
{
    auto *root = new View();
    root->setBackgroundColor(Qt::transparent);
    m_collectionView = new CollectionView(root);
    m_collectionView->setFlowLayout(m_layout);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    root->addSubview(m_collectionView);
    setView(root);
}

void MeasurementTypeFilterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View *root = view();
    m_backgroundView = new ImageView(Image::named(kBackgroundImageName), root);
    root->addSubview(m_backgroundView);
    // Sent to the back so that the collection, added in loadView, draws over the chart background.
    root->sendSubviewToBack(m_backgroundView);
    m_linesView = new ImageView(Image::named(kLinesImageName), root);
    m_linesView->setObjectName(QStringLiteral("MeasurementTypeFilterViewController.linesView"));
    m_linesView->move(m_linesView->x() + 1, m_linesView->y());
    m_linesView->setUserInteractionEnabled(false); // the buttons below take the taps
    // Added after the collection, so the grid lines draw above the buttons.
    root->addSubview(m_linesView);
    // Six buttons that always fit: nothing to scroll or bounce.
    m_collectionView->setScrollEnabled(false);
    m_collectionView->setBackgroundColor(Qt::transparent);
    // The collection asks for cells under this identifier in collectionViewCellForItemAtIndexPath,
    // so the factory has to be registered before the first cells are needed.
    m_collectionView->registerCellFactory(MeasurementTypeFilterCell::kReuseIdentifier, [] { return new MeasurementTypeFilterCell(); });
    KDStyleSheet::globalStyleSheet()->styleElementWithStyles(root, QStringLiteral("MeasurementTypeFilterViewController"));
}

void MeasurementTypeFilterViewController::viewDidLayoutSubviews()
{
    // Returns early while there is no collection: before loadView has run, or once the message has
    // replaced the buttons.
    if (!m_collectionView)
        return;
    // The collection loses one point of height (the bottom edge of the chart area stays visible).
    m_collectionView->setFrame(QRect(0, 0, view()->width(), std::max(0, view()->height() - 1)));
    if (m_descriptiveTextLabel)
        m_descriptiveTextLabel->setFrame(view()->rect().adjusted(kDescriptiveTextInset, kDescriptiveTextInset,
                                                                 -kDescriptiveTextInset, -kDescriptiveTextInset));
}

int MeasurementTypeFilterViewController::collectionViewNumberOfItemsInSection(CollectionView *, int)
{
    // One section of six items. The row is used directly as the type number: row 0 is show all,
    // rows 1..5 are the types.
    return kTypeCount;
}

CollectionViewCell *MeasurementTypeFilterViewController::collectionViewCellForItemAtIndexPath(CollectionView *collectionView,
                                                                                           const IndexPath &indexPath)
{
    // The static_cast relies on the factory registered for this identifier. A null result is
    // passed on to the collection as it is.
    auto *cell = static_cast<MeasurementTypeFilterCell *>(
        collectionView->dequeueReusableCellWithReuseIdentifier(MeasurementTypeFilterCell::kReuseIdentifier, indexPath));
    if (!cell)
        return nullptr;
    cell->setCellType(indexPath.row);
    // Only a dequeue of the selected row while the collection has no selection marks it, so later
    // dequeues of that row leave the selection as the user set it.
    if (indexPath.row == m_selectedType && !collectionView->indexPathForSelectedItem()) {
        // The collection keeps the selection of its cells: it learns which one opens selected.
        collectionView->selectItemAtIndexPath(indexPath, false);
        // The cell is also told directly, and kept in m_selectedCell, so that the first choice can
        // take its look away.
        cell->setSelected(true);
        m_selectedCell = cell;
    }
    return cell;
}

bool MeasurementTypeFilterViewController::collectionViewShouldSelectItemAtIndexPath(CollectionView *, const IndexPath &indexPath)
{
    MeasurementTypeFilterViewControllerDelegate *delegate = m_delegate.get();
    // With no delegate (or one already destroyed, since it is held weakly) every button may be
    // chosen. Otherwise the delegate decides by the type number.
    return !delegate || delegate->measurementTypeFilterViewControllerShouldSelectMeasurementType(this, indexPath.row);
}

void MeasurementTypeFilterViewController::collectionViewDidSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
{
    // The button shown selected at the opening gives its look to the one chosen (the collection has
    // just selected that one; choosing the same button again keeps it selected).
    if (m_selectedCell && m_selectedCell != collectionView->cellForItemAtIndexPath(indexPath))
        m_selectedCell->setSelected(false);
    // Cleared after every choice, so the opening selection is handed over only once.
    m_selectedCell = nullptr;
    // The delegate hears of the type after the looks are updated. A destroyed delegate is skipped.
    if (MeasurementTypeFilterViewControllerDelegate *delegate = m_delegate.get())
        delegate->measurementTypeFilterViewControllerDidSelectMeasurementType(this, indexPath.row);
}

void MeasurementTypeFilterViewController::setDescriptiveTextInsteadOfFilters(const QString &text)
{
    View *root = view();
    // Every direct child of the root goes: the background, the lines, the collection and any
    // earlier message. hide removes each at once, and deleteLater destroys it when control returns
    // to the event loop.
    for (QWidget *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    // The QPointers would null themselves only when the deferred deletion runs. Clearing them now
    // keeps layout and selection from reaching the collection and the cell in the meantime.
    m_collectionView = nullptr;
    m_selectedCell = nullptr;
    // A fresh background stands behind the message, since the old one was among the children
    // removed above.
    m_backgroundView = new ImageView(Image::named(kBackgroundImageName), root);
    root->addSubview(m_backgroundView);
    root->sendSubviewToBack(m_backgroundView);
    m_descriptiveTextLabel = new Label(root);
    m_descriptiveTextLabel->setFont(Font::boldSystemFont(20));
    m_descriptiveTextLabel->setTextAlignment(Qt::AlignHCenter);
    m_descriptiveTextLabel->setNumberOfLines(0);
    m_descriptiveTextLabel->setTextColor(descriptiveTextColor());
    m_descriptiveTextLabel->setBackgroundColor(Qt::transparent);
    m_descriptiveTextLabel->setText(text);
    // The frame is set here as well, with the same 30-point inset as viewDidLayoutSubviews uses.
    m_descriptiveTextLabel->setFrame(root->rect().adjusted(kDescriptiveTextInset, kDescriptiveTextInset, -kDescriptiveTextInset,
                                                           -kDescriptiveTextInset));
    root->addSubview(m_descriptiveTextLabel);
}
