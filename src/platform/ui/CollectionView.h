#pragma once
// A collection: a scrolling grid of items in sections, laid out by a flow layout (items left to
// right in lines, top to bottom, each section under its optional header), with cells and headers
// from the data source, usually dequeued by identifier from registered factories.
//
// As with TableView only the part on screen plus one screen above and below is built: cells and
// headers that scroll out of that range go to the reuse pool of their identifier and are handed out
// again after `prepareForReuse`. The data is loaded by the first layout unless `reloadData` came
// first. A tap on a cell asks the delegate's should-select, selects the item and tells did-select.
// Main thread only; the collection view owns its cells and headers.
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WeakDelegate.h"

#include <QHash>
#include <QList>
#include <QMargins>

#include <functional>
#include <optional>

class CollectionReusableView;
class CollectionViewCell;

// The flow layout's values (points): used where the delegate gives none. Scrolling vertically
// (the default) items fill lines left to right and lines go top to bottom; scrolling horizontally
// items fill columns top to bottom and columns go left to right (a header is then a column of the
// reference size's width).
struct CollectionViewFlowLayout {
    enum class ScrollDirection { Vertical, Horizontal };
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    QSize itemSize{50, 50};
    int minimumInteritemSpacing = 10;
    int minimumLineSpacing = 10;
    QMargins sectionInset;
    QSize headerReferenceSize{0, 0};
};

class CollectionView : public ScrollView {
    Q_OBJECT
public:
    static const QString ElementKindSectionHeader;
    using CellFactory = std::function<CollectionViewCell *()>;
    using ViewFactory = std::function<CollectionReusableView *()>;

    explicit CollectionView(QWidget *parent = nullptr);
    ~CollectionView() override;

    CollectionViewDataSource *dataSource() const { return m_dataSource.get(); }
    // A collection not loaded yet loads with the next layout.
    void setDataSource(CollectionViewDataSource *dataSource);
    CollectionViewDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(CollectionViewDelegate *delegate) { m_delegate.set(delegate); }

    CollectionViewFlowLayout flowLayout() const { return m_layout; }
    void setFlowLayout(const CollectionViewFlowLayout &layout);

    void registerCellFactory(const QString &identifier, CellFactory factory);
    void registerSupplementaryViewFactory(const QString &kind, const QString &identifier, ViewFactory factory);
    // A pooled view or a new one from the factory; null for an unknown identifier.
    CollectionViewCell *dequeueReusableCellWithReuseIdentifier(const QString &identifier, const IndexPath &indexPath);
    CollectionReusableView *dequeueReusableSupplementaryViewOfKind(const QString &kind, const QString &identifier,
                                                                    const IndexPath &indexPath);

    void reloadData();
    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfItemsInSection(int section) const;
    // Built cells and headers only (null off screen).
    CollectionViewCell *cellForItemAtIndexPath(const IndexPath &indexPath) const;
    CollectionReusableView *headerForSection(int section) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell *cell) const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    // Where the layout puts an item or a section's header (content coordinates).
    QRect frameForItemAtIndexPath(const IndexPath &indexPath) const;
    QRect frameForHeaderInSection(int section) const;
    // Cells built and pooled (for tests).
    int cellCount() const;

    std::optional<IndexPath> indexPathForSelectedItem() const { return m_selected; }
    void selectItemAtIndexPath(const IndexPath &indexPath, bool animated);
    void deselectItemAtIndexPath(const IndexPath &indexPath, bool animated);
    // What a tap on the item does.
    void tapItemAtIndexPath(const IndexPath &indexPath);

protected:
    void layoutSubviews() override;

private:
    struct Section {
        QRect header;
        QList<QRect> items;
        int start = 0;  // along the scrolling direction: where the section begins
        int bottom = 0; // and where it ends
        CollectionReusableView *headerView = nullptr;
    };

    bool isHorizontal() const { return m_layout.scrollDirection == CollectionViewFlowLayout::ScrollDirection::Horizontal; }
    void computeLayout();
    void updateVisibleItems();
    void recycle(CollectionReusableView *view, const QString &poolKey);
    void clear();

    WeakDelegate<CollectionViewDataSource> m_dataSource;
    WeakDelegate<CollectionViewDelegate> m_delegate;
    CollectionViewFlowLayout m_layout;
    QHash<QString, CellFactory> m_cellFactories;
    QHash<QString, ViewFactory> m_viewFactories; // key: kind + "/" + identifier
    QHash<QString, QList<CollectionReusableView *>> m_pools; // key: "cell/" + identifier or kind + "/" + identifier
    QList<Section> m_sections;
    QHash<IndexPath, CollectionViewCell *> m_visible;
    std::optional<IndexPath> m_selected;
    bool m_loaded = false;
    bool m_updating = false;
    QSize m_layoutSize{-1, -1};
};
