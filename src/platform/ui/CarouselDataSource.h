#pragma once
// What a CarouselView asks of its data source: how many items it shows and the view of each. The
// carousel owns the views it is given (it deletes them on the next reload or with itself).
class CarouselView;
class View;

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItemsInCarousel(CarouselView &carousel) = 0;
    // A new view for item `index`; the carousel takes ownership. `reusingView` is never offered
    // (the carousel keeps every item's view).
    virtual View *carouselViewForItemAtIndex(CarouselView &carousel, int index, View *reusingView) = 0;
};
