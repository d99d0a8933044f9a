#pragma once
// What one card of the profile library shows: a title, a badge title, the view for the card's hero
// area, and what a tap on the card calls on which target (the target is not owned and reads null
// once it is gone). Plain data for the main thread; the view goes to the card that shows it.
#include "platform/ui/View.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MeViewCardObject {
public:
    QString title;
    QString badgeTitle;
    QPointer<View> view;
    QPointer<QObject> target;
    std::function<void(QObject *target)> action;
};
