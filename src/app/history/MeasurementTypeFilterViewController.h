#pragma once
// The filter strip that slides over the history's chart: six buttons in one section, "show all"
// (type 0) and the five measurement types (1..5), laid out by the flow layout the history gives it
// (columns of two 107 x 56 buttons, scrolling sideways, without spacing), over the chart's plain
// background and under its grid lines. The button of `selectedType` shows selected when the strip
// opens. Choosing a button asks the delegate whether the type may be chosen and then tells it the
// type; the history closes the strip.
//
// `setDescriptiveTextInsteadOfFilters` replaces the buttons with a message on the plain background.
//
// Main thread only. The strip owns its views; its owner (the history, as a child screen) owns it;
// the delegate is held weakly.
#include "app/history/MeasurementTypeFilterCell.h"
#include "app/history/MeasurementTypeFilterViewControllerDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QPointer>


class MeasurementTypeFilterViewController : public ViewController,
                                            public CollectionViewDataSource,
                                            public CollectionViewDelegate {
    Q_OBJECT
public:
    static const QString kBackgroundImageName;  // "diagram_bg_without_lines.png"
    static const QString kLinesImageName;       // "diagram_bg_filter_lines.png"
    static constexpr int kTypeCount = 6;        // show all and the five types
    static QColor descriptiveTextColor();       // red 0.726, green 0, blue 0.396

    explicit MeasurementTypeFilterViewController(const CollectionViewFlowLayout &layout, QObject *parent = nullptr);

    int selectedType() const { return m_selectedType; }
    // Set before the view loads.
    void setSelectedType(int type) { m_selectedType = type; }
    MeasurementTypeFilterViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(MeasurementTypeFilterViewControllerDelegate *delegate) { m_delegate.set(delegate); }

    // Replaces the buttons with `text` on the plain background.
    void setDescriptiveTextInsteadOfFilters(const QString &text);

    CollectionView *collectionView() const { return m_collectionView; }
    // The button shown as selected (null when none or after a choice).
    MeasurementTypeFilterCell *selectedCell() const { return m_selectedCell; }
    Label *descriptiveTextLabel() const { return m_descriptiveTextLabel; }

    // ---- Collection ----
    int collectionViewNumberOfItemsInSection(CollectionView *collectionView, int section) override;
    CollectionViewCell *collectionViewCellForItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) override;
    bool collectionViewShouldSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(CollectionView *collectionView, const IndexPath &indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    CollectionViewFlowLayout m_layout;
    int m_selectedType = 0;
    WeakDelegate<MeasurementTypeFilterViewControllerDelegate> m_delegate;
    QPointer<MeasurementTypeFilterCell> m_selectedCell;
    QPointer<CollectionView> m_collectionView;
    QPointer<ImageView> m_backgroundView;
    QPointer<ImageView> m_linesView;
    QPointer<Label> m_descriptiveTextLabel;
};
