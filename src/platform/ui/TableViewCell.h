#pragma once
// A table row: a content view for the row's own views (above), a background view and a selected
// background view (below, full size), an optional text label, detail label and image view in the
// plain phone layout, an accessory (disclosure arrow or check mark), a selection style and the
// reuse identifier it was registered under. Subclasses place their views in `layoutSubviews`
// (call the base first). Main thread only; the table owns its cells.
#include "platform/ui/View.h"

class ImageView;
class Label;

class TableViewCell : public View {
    Q_OBJECT
    Q_PROPERTY(bool selected READ isSelected WRITE setSelected)
    Q_PROPERTY(int selectionStyle READ selectionStyle WRITE setSelectionStyle)
    Q_PROPERTY(int accessoryType READ accessoryType WRITE setAccessoryType)

public:
    enum SelectionStyle { SelectionStyleNone = 0, SelectionStyleBlue = 1, SelectionStyleGray = 2 };
    enum AccessoryType { AccessoryNone = 0, AccessoryDisclosureIndicator = 1, AccessoryCheckmark = 3 };

    explicit TableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(const QString &identifier) { m_reuseIdentifier = identifier; }

    View *contentView() const { return m_contentView; }
    View *backgroundView() const { return m_backgroundView; }
    // Installs the background view (the cell owns it; the previous one is deleted).
    void setBackgroundView(View *view);
    View *selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(View *view);

    // Made on first use.
    Label *textLabel();
    Label *detailTextLabel();
    ImageView *imageView();

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setSelected(bool selected, bool animated);
    int selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(int style);
    int accessoryType() const { return m_accessoryType; }
    void setAccessoryType(int type);
    // A view in place of the accessory type's mark (a switch, a check box): at the right edge of the
    // content area, centred vertically; it takes its own clicks. The cell owns it.
    View *accessoryView() const { return m_accessoryView; }
    void setAccessoryView(View *view);

    // Highlighted while a press on the row lasts (set on the press, cleared animated on the release);
    // cells that change their look override the two-argument setter and call the base.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    // Editing while the table offers the row's delete button; overridable like the highlight. While
    // editing, the content view ends left of the button, so the row's content stays in sight.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);

    // Where the table's "Delete" button stands in a cell of that size while it is offered.
    static QRect deleteButtonFrame(const QSize &cellSize);

    // Before the table hands the cell out again from its reuse pool.
    virtual void prepareForReuse() { setSelected(false); }

Q_SIGNALS:
    void tapped();
    void editRequested();

protected:
    // The part of the cell that holds the content view and the accessory; the base answers the
    // whole bounds. A cell drawn as a card answers the card's inside.
    virtual QRect contentRectForBounds(const QRect &bounds) const { return bounds; }
    // Places a title above its subtitle in `band` (x, width and the height to share): each as tall
    // as its text needs, the pair centred vertically, so that neither covers the other.
    static void stackTitleAndSubtitle(Label *title, Label *subtitle, const QRect &band);
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QString m_reuseIdentifier;
    View *m_contentView;
    View *m_backgroundView = nullptr;
    View *m_selectedBackgroundView = nullptr;
    Label *m_textLabel = nullptr;
    Label *m_detailTextLabel = nullptr;
    ImageView *m_imageView = nullptr;
    View *m_accessoryView = nullptr;
    View *m_accessoryMarkView = nullptr; // made with the first accessory type
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    int m_selectionStyle = SelectionStyleBlue;
    int m_accessoryType = AccessoryNone;
    QPoint m_pressPoint;
};
