#pragma once
// The main queue: the Qt event loop of the GUI thread.
//
// `async` may be called from any thread; the call runs later on the main thread, in the order the
// calls were queued. Nothing runs until the application's event loop (or a test's processEvents)
// turns. Screens, notifications meant for screens and every server reply run here.
#include <functional>

class MainQueue {
public:
    // Queues fn on the main thread. Safe from any thread, including the main thread itself.
    static void async(std::function<void()> fn);
    // Runs fn on the main thread and waits for it; runs it at once when called on the main thread.
    static void sync(const std::function<void()>& fn);
    // True on the thread that owns the QCoreApplication.
    static bool isMain();
};
