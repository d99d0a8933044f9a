/*
 * Lays out the title and detail labels of a settings card by style. The constructor clamps the
 * style, picks fonts and colours for it, and lays the cell out once. layoutSubviews lets the base
 * card lay out first and then replaces the label frames. The content starts 10 points in, or past
 * the image when there is one.
 */
#include "profile/settings/KDMSettingsCell.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
const int kMargin = 10;
const int kValue2TitleWidth = 67;
const int kGap = 6;
}

KDMSettingsCell::KDMSettingsCell(int cellStyle, const QString &reuseIdentifier, QWidget *parent)
    : KDUTableBaseCell(reuseIdentifier, parent), m_cellStyle(qBound(int(Default), cellStyle, int(Subtitle)))
{
    imageView();
    textLabel()->setFont(Font::boldSystemFont(m_cellStyle == Value2 ? 12 : 16));
    if (m_cellStyle == Value2)
        textLabel()->setTextColor(QColor(82, 102, 145));
    if (m_cellStyle != Default) {
        // The detail font is 15 bold for Value2, 16 for Value1 and 13 for Subtitle. The colour is
        // a blue for Value1 and grey otherwise, and Value2 then overrides it with black.
        detailTextLabel()->setFont(m_cellStyle == Value2 ? Font::boldSystemFont(15) : Font::systemFont(m_cellStyle == Value1 ? 16 : 13));
        detailTextLabel()->setTextColor(m_cellStyle == Value1 ? QColor(56, 84, 135) : QColor(128, 128, 128));
        if (m_cellStyle == Value2)
            detailTextLabel()->setTextColor(Qt::black);
    }
    // An early layout gives a new cell frames before the table lays it out.
    layoutSubviews();
}

void KDMSettingsCell::layoutSubviews()
{
    KDUTableBaseCell::layoutSubviews();
    // A row alone in its group ends its card: no line under it.
    if (View *divider = dividerView())
        divider->setHidden(cellType() == Last || cellType() == Single);
    Label *title = textLabel();
    const int h = contentView()->height();
    int x = kMargin;
    // QRect::right() is left + width − 1, hence the +1. For an image at x 10, width 30: right() is
    // 39, so x = 46.
    if (const ImageView *image = imageView(); !image->image().isNull())
        x = image->frame().right() + 1 + kGap;
    // Clamped at 0 so a narrow cell never gets negative widths.
    const int w = qMax(0, contentView()->width() - x - kMargin);
    switch (m_cellStyle) {
    case Default:
        title->setFrame(QRect(x, 0, w, h));
        break;
    case Value1: {
        Label *detail = detailTextLabel();
        // For w 280 and a detail that fits in 80, the detail sits at x+200 and the title gets 280
        // − 80 − 6 = 194. An empty detail drops the gap.
        const int detailWidth = qMin(w, detail->sizeThatFits(QSize(w, h)).width());
        detail->setTextAlignment(Qt::AlignRight);
        detail->setFrame(QRect(x + w - detailWidth, 0, detailWidth, h));
        title->setFrame(QRect(x, 0, qMax(0, w - detailWidth - (detailWidth > 0 ? kGap : 0)), h));
        break;
    }
    case Value2: {
        title->setTextAlignment(Qt::AlignRight);
        title->setFrame(QRect(x, 0, kValue2TitleWidth, h));
        // With x 10 and w 280, the detail starts at 83 and is 207 wide.
        const int detailX = x + kValue2TitleWidth + kGap;
        detailTextLabel()->setFrame(QRect(detailX, 0, qMax(0, x + w - detailX), h));
        break;
    }
    case Subtitle: {
        // An empty subtitle falls back to a single-line title over the full height.
        if (detailTextLabel()->text().isEmpty())
            title->setFrame(QRect(x, 0, w, h));
        else
            stackTitleAndSubtitle(title, detailTextLabel(), QRect(x, 0, w, h));
        break;
    }
    }
}
