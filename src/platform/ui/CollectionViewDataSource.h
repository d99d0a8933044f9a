#pragma once
// What a collection view shows: sections, items and their cells, and the supplementary views
// (section headers) of each section. Called on the main thread while the collection view lays out;
// the collection view does not own its data source.
#include "platform/ui/IndexPath.h"

#include <QString>

class CollectionReusableView;
class CollectionView;
class CollectionViewCell;

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual int numberOfSectionsInCollectionView(CollectionView *collectionView)
    {
        Q_UNUSED(collectionView) return 1;
    }
    virtual int collectionViewNumberOfItemsInSection(CollectionView *collectionView, int section) = 0;
    // A cell for the item, usually dequeued; the collection view takes it.
    virtual CollectionViewCell *collectionViewCellForItemAtIndexPath(CollectionView *collectionView,
                                                                     const IndexPath &indexPath) = 0;
    // A header (kind `CollectionView::ElementKindSectionHeader`) for the section at indexPath.section,
    // usually dequeued; asked only when the layout gives the section a header size.
    virtual CollectionReusableView *collectionViewViewForSupplementaryElementOfKind(CollectionView *collectionView,
                                                                                    const QString &kind,
                                                                                    const IndexPath &indexPath)
    {
        Q_UNUSED(collectionView) Q_UNUSED(kind) Q_UNUSED(indexPath) return nullptr;
    }
};
