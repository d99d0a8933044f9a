#pragma once
// An icon followed by a text, the pair placed at the left, in the middle or at the right of the
// view, a gap apart; realigned whenever the frame, the icon, the text or the alignment changes.
// Main thread only. The view owns its icon view and label.
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KDAlignedContentView : public View {
    Q_OBJECT
public:
    enum Alignment { AlignmentLeft = 0, AlignmentCenter = 1, AlignmentRight = 2 };

    // No icon, no text, centred.
    explicit KDAlignedContentView(const QRect &frame, QWidget *parent = nullptr);
    KDAlignedContentView(const QRect &frame, const Image &image, const QString &text, int alignment, QWidget *parent = nullptr);

    Image iconImage() const { return m_iconView->image(); }
    void setIconImage(const Image &image);
    QString text() const { return m_textLabel->text(); }
    void setText(const QString &text);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    int iconLabelGap() const { return m_iconLabelGap; }
    void setFrame(const QRect &frame);

    // Where the content starts for a text of that size.
    int getXOffsetForLabelSize(const QSizeF &labelSize) const;

    ImageView *iconView() const { return m_iconView; }
    Label *textLabel() const { return m_textLabel; }

private:
    void realign();

    ImageView *m_iconView = nullptr;
    Label *m_textLabel = nullptr;
    int m_iconLabelGap = 2;
    int m_alignment = AlignmentCenter;
};
