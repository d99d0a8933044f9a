#pragma once
// What the cross-promotion screen tells the screen that presented it; the presenter dismisses it.
class CrosspromoViewController;

class CrosspromoViewControllerDelegate {
public:
    virtual ~CrosspromoViewControllerDelegate() = default;
    virtual void crosspromoViewControllerClosed(CrosspromoViewController &controller) = 0;
};
