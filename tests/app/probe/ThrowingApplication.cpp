// The application's process with one change: right after the launch, a queued call throws. The
// process test runs it to see that the exception does not cross the event loop and that the
// process ends with its message and a non-zero status.
#include "app/ApplicationMain.h"
#include "platform/MainQueue.h"

#include <stdexcept>

int main(int argc, char **argv)
{
    ApplicationHooks hooks;
    hooks.didLaunch = [](AppDelegate &) { MainQueue::async([] { throw std::runtime_error("thrown inside the event loop"); }); };
    return applicationMain(argc, argv, hooks);
}
