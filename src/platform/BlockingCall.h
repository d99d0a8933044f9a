#pragma once
// Runs a call on another queue and waits until it has run there: the waiting half of
// MainQueue::sync and SerialQueue::sync. The caller makes sure the call is not meant for its own
// thread (that would wait forever).
#include <functional>

class BlockingCall {
public:
    // `post` queues the call it is given (a queue's async); returns once `fn` has run.
    static void run(const std::function<void(std::function<void()>)> &post, const std::function<void()> &fn);
};
