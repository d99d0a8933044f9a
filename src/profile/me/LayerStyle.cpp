/*
 * Draws the shadow as a Qt drop-shadow effect on the widget, and the border as a see-through child
 * view laid over the parent.
 */
#include "profile/me/LayerStyle.h"

#include "platform/ui/View.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void setLayerShadow(QWidget *view, qreal opacity, const QPointF &offset, qreal radius)
{
    if (!view)
        return;
    auto *shadow = new QGraphicsDropShadowEffect(view);
    // Opacity 0.5 gives alpha qRound(127.5) = 128.
    shadow->setColor(QColor(0, 0, 0, qRound(255 * opacity)));
    shadow->setOffset(offset);
    // A layer's radius is about half of the Gaussian's reach that the effect's blur radius names.
    shadow->setBlurRadius(2 * radius);
    view->setGraphicsEffect(shadow);
}

View *addBorderAbove(View *view, const QColor &color, qreal width)
{
    // Same rectangle and corner rounding as the view.
    auto *border = new View(view->bounds(), view);
    border->setBorderColor(color);
    border->setBorderWidth(width);
    border->setCornerRadius(view->cornerRadius());
    border->setUserInteractionEnabled(false);
    border->setAutoresizingMask(View::FlexibleSize);
    border->show();
    // Raised above the siblings that exist now; children added later cover it.
    border->raise();
    return border;
}
