#pragma once
// What a row of image options (HRVisualOptionView) tells its owner: the selection after every
// change, −1 for none. Main thread; the row does not own its delegate.
class HRVisualOptionView;

class VisualOptionViewDelegate {
public:
    virtual ~VisualOptionViewDelegate() = default;
    virtual void visualOptionViewDidSelectIndex(HRVisualOptionView *view, int index) = 0;
};
