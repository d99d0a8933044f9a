#pragma once
// What a CarouselView tells and asks its delegate; every method has a default, so a delegate
// overrides only what it needs.
#include <QVector3D>

class CarouselView;

class CarouselDelegate {
public:
    enum class Option { FadeMin, FadeMax, FadeRange, FadeMinAlpha };

    virtual ~CarouselDelegate() = default;

    // Where the item at `offset` items from the centre sits, moved from `base` (the carousel's own
    // placement of it): x to the right, y down, z toward the viewer, in points.
    virtual QVector3D carouselItemTransformForOffset(CarouselView &carousel, double offset, const QVector3D &base)
    {
        (void)carousel;
        (void)offset;
        return base;
    }
    // The value of an option; answer `value` to keep the default.
    virtual double carouselValueForOption(CarouselView &carousel, Option option, double value)
    {
        (void)carousel;
        (void)option;
        return value;
    }
    virtual void carouselWillBeginScrollingAnimation(CarouselView &carousel) { (void)carousel; }
    virtual void carouselDidEndScrollingAnimation(CarouselView &carousel) { (void)carousel; }
};
