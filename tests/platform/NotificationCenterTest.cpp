/*
 * Covers NotificationCenter. Observers registered by name, optionally filtered by sender, receive
 * posts until their token is reset or removed. Delivery runs on the posting thread. Removing
 * tokens from inside a delivery, from another thread while a delivery waits, or crosswise between
 * two running deliveries must not hang. spinUntil polls by yielding instead of turning an event
 * loop, so these waits need no main queue.
 */
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

TEST(NotificationCenter, DeliversByNameAndSenderUntilTheTokenGoes)
{
    NotificationCenter center;
    int senderA = 0;
    int senderB = 0;
    QStringList seen;
    // Without a sender the observer takes any sender; `fromA` matches only the address &senderA.
    // The three posts give "any:1", "a:v" and "any:2", and the name "Other" reaches no one.
    auto any = center.addObserver(QStringLiteral("Ping"), [&](const Notification &n) {
        seen << QStringLiteral("any:") + n.object.toString();
    });
    auto fromA = center.addObserver(QStringLiteral("Ping"), &senderA, [&](const Notification &n) {
        seen << QStringLiteral("a:") + n.userInfo.value(QStringLiteral("k")).toString();
    });

    center.post(QStringLiteral("Ping"), &senderA, QStringLiteral("1"), {{QStringLiteral("k"), QStringLiteral("v")}});
    center.post(QStringLiteral("Ping"), &senderB, QStringLiteral("2"));
    center.post(QStringLiteral("Other"), &senderA, QStringLiteral("3"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("any:1"), QStringLiteral("a:v"), QStringLiteral("any:2")}));

    seen.clear();
    // Resetting the tokens unregisters both observers, so the later post reaches neither.
    any.reset();
    fromA.reset();
    center.post(QStringLiteral("Ping"), &senderA, QStringLiteral("4"));
    EXPECT_TRUE(seen.isEmpty());
}

TEST(NotificationCenter, ObserverMayRemoveItselfDuringDelivery)
{
    NotificationCenter center;
    int calls = 0;
    ObserverTokenPtr token;
    // The token is assigned once addObserver returns, and the observer resets it during its first
    // delivery, so the second post finds no observer.
    token = center.addObserver(QStringLiteral("Once"), [&](const Notification &) {
        ++calls;
        token.reset();
    });
    center.post(QStringLiteral("Once"));
    center.post(QStringLiteral("Once"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DeliversOnThePostingThreadAndMainQueueHopWorks)
{
    NotificationCenter center;
    std::thread::id deliveredOn;
    bool onMainAfterHop = false;
    auto token = center.addObserver(QStringLiteral("Bg"), [&](const Notification &) {
        deliveredOn = std::this_thread::get_id();
        // The hop runs later, so `onMainAfterHop` is polled with waitUntil instead of checked
        // right after join.
        MainQueue::async([&] { onMainAfterHop = MainQueue::isMain(); });
    });
    std::thread worker([&] { center.post(QStringLiteral("Bg")); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(deliveredOn, workerId);
    EXPECT_TRUE(waitUntil([&] { return onMainAfterHop; }));
}

namespace {

// Waits, without turning any event loop, until `condition` holds or `timeoutMs` (scaled) pass.
bool spinUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    // The deadline uses steady_clock, so wall-clock changes cannot shorten or stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledTimeout(timeoutMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(NotificationCenter, RemovingATokenWhileItsDeliveryWaitsForTheRemoverDoesNotHang)
{
    // The delivery runs on a worker and waits for the thread that drops the token (as a delivery
    // that waits for the main queue while the main thread drops it).
    NotificationCenter center;
    std::atomic<bool> inCallback{false};
    std::mutex mutex;
    std::condition_variable removed;
    bool removerDone = false;
    bool waitedInVain = false;
    // The delivery waits for `removerDone`. If token.reset() blocked until this delivery returned,
    // the flag would be set only after the wait timed out, leaving `waitedInVain` true.
    ObserverTokenPtr token = center.addObserver(QStringLiteral("Work"), [&](const Notification &) {
        inCallback = true;
        std::unique_lock<std::mutex> lock(mutex);
        waitedInVain = !removed.wait_for(lock, std::chrono::milliseconds(scaledTimeout(10000)), [&] { return removerDone; });
    });
    std::thread worker([&] { center.post(QStringLiteral("Work")); });
    // Removal starts only once the delivery is inside the callback, so the two overlap.
    ASSERT_TRUE(spinUntil([&] { return inCallback.load(); }));
    token.reset();
    {
        std::lock_guard<std::mutex> lock(mutex);
        removerDone = true;
    }
    removed.notify_all();
    worker.join();
    EXPECT_FALSE(waitedInVain) << "removing the token waited for the delivery that waited for it";
}

TEST(NotificationCenter, TwoObserversOnTwoThreadsMayRemoveEachOther)
{
    // Both deliveries run at once, each removes the other's token. Everything lives on the heap so
    // that a hang is reported instead of blocking the test run.
    struct World {
        NotificationCenter center;
        ObserverTokenPtr first;
        ObserverTokenPtr second;
        std::atomic<int> arrived{0};
        std::atomic<int> finished{0};
    };
    auto *world = new World;
    world->first = world->center.addObserver(QStringLiteral("First"), [world](const Notification &) {
        ++world->arrived;
        // Each delivery waits until both have started, so each removal happens while the other
        // delivery is still running.
        spinUntil([world] { return world->arrived.load() == 2; });
        world->second.reset();
    });
    world->second = world->center.addObserver(QStringLiteral("Second"), [world](const Notification &) {
        ++world->arrived;
        spinUntil([world] { return world->arrived.load() == 2; });
        world->first.reset();
    });
    std::thread one([world] { world->center.post(QStringLiteral("First")); ++world->finished; });
    std::thread two([world] { world->center.post(QStringLiteral("Second")); ++world->finished; });
    // True only once both post calls have returned, which cannot happen if the two removals wait
    // for each other.
    const bool done = spinUntil([world] { return world->finished.load() == 2; });
    EXPECT_TRUE(done) << "the two removals wait for each other";
    if (!done) {
        one.detach();
        two.detach();
        return; // the world stays, its threads are stuck
    }
    one.join();
    two.join();
    // Each token was reset by the other observer's delivery.
    EXPECT_FALSE(world->first);
    EXPECT_FALSE(world->second);
    delete world;
}

TEST(NotificationCenter, NoDeliveryStartsOnceRemoveHasReturned)
{
    NotificationCenter center;
    std::atomic<int> deliveries{0};
    std::atomic<int> posts{0};
    std::atomic<bool> stop{false};
    ObserverTokenPtr token = center.addObserver(QStringLiteral("Tick"), [&](const Notification &) { ++deliveries; });
    std::thread poster([&] {
        while (!stop) {
            center.post(QStringLiteral("Tick"));
            ++posts;
        }
    });
    // More than 100 deliveries shows the poster is running steadily before the removal.
    ASSERT_TRUE(spinUntil([&] { return deliveries.load() > 100; }));
    token->remove();
    const int atRemoval = deliveries.load();
    const int postsAtRemoval = posts.load();
    // Another 1000 posts after remove() give any late delivery room to show, while the expectation
    // allows only the one already begun.
    ASSERT_TRUE(spinUntil([&] { return posts.load() > postsAtRemoval + 1000; }));
    stop = true;
    poster.join();
    // At most the one delivery the poster had already begun.
    EXPECT_LE(deliveries.load(), atRemoval + 1);
}
