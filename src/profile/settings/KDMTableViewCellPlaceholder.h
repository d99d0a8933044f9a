#pragma once
// One row of a profile settings table, described before any cell exists: the reuse identifier and
// cell style of the cell to make, its title, detail, picture and accessory, and what happens before
// the row is shown and when it is tapped. The settings screen makes (or reuses) a cell from it.
// A value holder shared between the code that adds the row and the screen; main thread only.
#include "platform/ui/Image.h"
#include "platform/ui/IndexPath.h"

#include <QString>

#include <functional>
#include <memory>

class TableView;
class TableViewCell;

class KDMTableViewCellPlaceholder {
public:
    using Ptr = std::shared_ptr<KDMTableViewCellPlaceholder>;
    using WillDisplayBlock = std::function<void(TableView *tableView, TableViewCell *cell, const IndexPath &indexPath)>;
    using DidSelectBlock = std::function<void(TableView *tableView, const IndexPath &indexPath)>;

    // `style` is a KDMSettingsCell::CellStyle; the accessory starts as none.
    KDMTableViewCellPlaceholder(int style, const QString &identifier);
    // A row of the default style with that identifier (a button row).
    static Ptr buttonCellPlaceholderWithIdentifier(const QString &identifier);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    QString titleText() const { return m_titleText; }
    void setTitleText(const QString &text) { m_titleText = text; }
    QString detailText() const { return m_detailText; }
    void setDetailText(const QString &text) { m_detailText = text; }
    Image image() const { return m_image; }
    void setImage(const Image &image) { m_image = image; }
    // A TableViewCell::AccessoryType.
    int accessoryType() const { return m_accessoryType; }
    void setAccessoryType(int type) { m_accessoryType = type; }
    const WillDisplayBlock &willDisplayBlock() const { return m_willDisplayBlock; }
    void setWillDisplayBlock(WillDisplayBlock block) { m_willDisplayBlock = std::move(block); }
    const DidSelectBlock &didSelectBlock() const { return m_didSelectBlock; }
    void setDidSelectBlock(DidSelectBlock block) { m_didSelectBlock = std::move(block); }

private:
    QString m_identifier;
    int m_style = 0;
    QString m_titleText;
    QString m_detailText;
    Image m_image;
    int m_accessoryType = 0;
    WillDisplayBlock m_willDisplayBlock;
    DidSelectBlock m_didSelectBlock;
};
