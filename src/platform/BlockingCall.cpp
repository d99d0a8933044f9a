/*
 * Posts a wrapper that runs `fn` and then sets a flag under the mutex, and blocks on the condition
 * variable until that flag is set; the flag also covers a notify that arrives before the wait
 * begins.
 */
#include "platform/BlockingCall.h"

#include <condition_variable>
#include <mutex>

void BlockingCall::run(const std::function<void(std::function<void()>)> &post, const std::function<void()> &fn)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false; // guarded by mutex
    post([&] {
        fn();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return finished; });
}
