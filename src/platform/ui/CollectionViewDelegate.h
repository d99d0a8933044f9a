#pragma once
// How a collection view's flow layout sizes things, and what it tells when an item is tapped. Every
// size the delegate does not override comes from the flow layout's own values. Called on the main
// thread; the collection view does not own its delegate.
#include "platform/ui/IndexPath.h"

#include <QMargins>
#include <QSize>

class CollectionView;

class CollectionViewDelegate {
public:
    virtual ~CollectionViewDelegate() = default;

    // An invalid size: the layout's item size.
    virtual QSize collectionViewSizeForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
    {
        Q_UNUSED(collectionView) Q_UNUSED(indexPath) return QSize();
    }
    // An invalid size: the layout's header reference size (only its height counts).
    virtual QSize collectionViewReferenceSizeForHeaderInSection(CollectionView *collectionView, int section)
    {
        Q_UNUSED(collectionView) Q_UNUSED(section) return QSize();
    }
    virtual bool collectionViewShouldSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
    {
        Q_UNUSED(collectionView) Q_UNUSED(indexPath) return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath)
    {
        Q_UNUSED(collectionView) Q_UNUSED(indexPath)
    }
};
