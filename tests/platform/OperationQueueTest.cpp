/*
 * Covers OperationQueue's concurrency limit, FIFO order, cancel-all and suspension, plus
 * SerialQueue's ordering and a nested sync from the queue itself. Gate holds operations inside
 * their block so counts can be read while they run. eventuallyWithinFiveSeconds polls by yielding
 * until a condition holds or a scaled deadline passes.
 */
#include "platform/OperationQueue.h"
#include "platform/SerialQueue.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A gate that operations wait on until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate wait handles spurious wakeups, and also an open() that happens before
        // wait() is called.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

bool eventuallyWithinFiveSeconds(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(scaledTimeout(5000));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(OperationQueue, RunsOneAtATimeInFifoOrder)
{
    OperationQueue queue(1);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    for (int i = 0; i < 50; ++i) {
        queue.addOperationWithBlock([&, i] {
            // Counts blocks inside at once. With a limit of 1, the largest value seen must stay 1.
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(maxRunning.load(), 1);
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, HonoursMaxConcurrency)
{
    OperationQueue queue(3);
    Gate gate;
    std::atomic<int> started{0};
    for (int i = 0; i < 6; ++i)
        queue.addOperationWithBlock([&] {
            ++started;
            gate.wait();
        });
    // Worked: six operations with a limit of 3. Three start and block on the gate. operationCount
    // counts running plus waiting (6), and waitingOperationCount only the 3 not started.
    ASSERT_TRUE(eventuallyWithinFiveSeconds([&] { return started.load() == 3; }));
    EXPECT_EQ(queue.operationCount(), 6);
    EXPECT_EQ(queue.waitingOperationCount(), 3);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(started.load(), 6);
}

TEST(OperationQueue, CancelAllDropsWaitingAndFlagsRunning)
{
    OperationQueue queue(1);
    Gate gate;
    std::atomic<bool> firstSawCancel{false};
    std::atomic<int> laterRuns{0};
    // addOperation hands the block its Operation, so it can read the cancelled flag after the gate
    // opens.
    OperationPtr first = queue.addOperation([&](Operation &op) {
        gate.wait();
        firstSawCancel = op.isCancelled();
    });
    // Waiting until `first` executes makes the four later operations queue behind it instead of
    // racing it.
    ASSERT_TRUE(eventuallyWithinFiveSeconds([&] { return first->isExecuting(); }));
    for (int i = 0; i < 4; ++i)
        queue.addOperationWithBlock([&] { ++laterRuns; });
    // One running plus four waiting.
    EXPECT_EQ(queue.operationCount(), 5);

    // Waiting operations are dropped at once, while the running one only has its cancelled flag
    // set and runs to the end.
    queue.cancelAllOperations();
    EXPECT_EQ(queue.waitingOperationCount(), 0);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstSawCancel.load());
    EXPECT_EQ(laterRuns.load(), 0);

    // The queue keeps working after a cancel-all, in order.
    std::vector<int> order;
    queue.addOperationWithBlock([&] { order.push_back(1); });
    queue.addOperationWithBlock([&] { order.push_back(2); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(OperationQueue, SuspendedQueueStartsNothingUntilResumed)
{
    OperationQueue queue(2);
    // Suspended before anything is added, so no operation can start early.
    queue.setSuspended(true);
    std::atomic<int> runs{0};
    for (int i = 0; i < 3; ++i)
        queue.addOperationWithBlock([&] { ++runs; });
    EXPECT_EQ(queue.waitingOperationCount(), 3);
    EXPECT_EQ(runs.load(), 0);
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs.load(), 3);
}

TEST(SerialQueue, RunsInOrderAndSyncFromItselfDoesNotDeadlock)
{
    SerialQueue queue(QStringLiteral("test.serial"));
    std::vector<int> order;
    for (int i = 0; i < 20; ++i)
        queue.async([&, i] { order.push_back(i); });
    bool nestedRan = false;
    // Called from outside the queue after the twenty asyncs. The order is checked once sync
    // returns, so the asyncs must have run first. The nested sync is issued from the queue itself
    // and must run without deadlocking.
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { nestedRan = true; });
    });
    EXPECT_TRUE(nestedRan);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order[i], i);
    // isCurrent is true only inside the queue's own blocks.
    EXPECT_FALSE(queue.isCurrent());
}
