#pragma once
// The navigation stack of the account flow and of every screen the flow presents. It adds nothing
// to a navigation controller. Main thread only.
#include "platform/ui/NavigationController.h"

class KDUINavigationController : public NavigationController {
    Q_OBJECT
public:
    using NavigationController::NavigationController;
};
