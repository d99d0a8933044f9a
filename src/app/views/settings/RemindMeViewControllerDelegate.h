#pragma once
// What the reminder screen tells the settings screen: the reminder's state or time changed.
class RemindMeViewController;

class RemindMeViewControllerDelegate {
public:
    virtual ~RemindMeViewControllerDelegate() = default;
    virtual void remindMeViewConrollerDataChanged(RemindMeViewController &sender) = 0;
};
