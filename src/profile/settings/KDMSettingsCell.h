#pragma once
// A row of the profile settings tables: a card of the grouped table look (KDUTableBaseCell) with the
// phone's four cell styles for its labels:
//   Default  — the title alone, over the row's height (its alignment decides left or centred);
//   Value1   — the title at the left and the detail right-aligned on the same line, in grey;
//   Value2   — the title small and right-aligned in a narrow left column, the detail beside it;
//   Subtitle — the title above and the detail below.
// The labels a style uses exist from the start, so a style without a detail never shows one.
// Main thread only; the table owns its cells.
#include "table/KDUTableBaseCell.h"

class KDMSettingsCell : public KDUTableBaseCell {
    Q_OBJECT
public:
    enum CellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };

    KDMSettingsCell(int cellStyle, const QString &reuseIdentifier, QWidget *parent = nullptr);

    int cellStyle() const { return m_cellStyle; }
    // The detail label of a style that has one, else null.
    Label *detailLabel() { return m_cellStyle == Default ? nullptr : detailTextLabel(); }

protected:
    void layoutSubviews() override;

private:
    int m_cellStyle;
};
