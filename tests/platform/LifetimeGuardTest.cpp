/*
 * Covers LifetimeGuard, LifetimeToken and bindToLifetime. Callables bound through a guard run only
 * while it is valid. Invalidation or destruction expires its tokens. Destroying a guard waits for
 * a bound call already running on another thread. Threads, the main queue (emptied by
 * drainMainQueue) and condition-variable gates fix the order of events, so each expectation checks
 * one interleaving.
 */
#include "platform/LifetimeGuard.h"
#include "platform/MainQueue.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// An owner whose answers arrive through the main queue, queued from another thread.
struct Owner {
    explicit Owner(QStringList *list)
        : seen(list)
    {
    }
    QStringList *seen;
    // Destroyed together with the Owner, which is what stops the bound answer from reaching
    // `seen`.
    LifetimeGuard lifetime;
    std::function<void(const QString &)> answer()
    {
        // The lambda captures the raw `this`; the cases expect the bound wrapper not to invoke it
        // once the Owner and its guard are gone.
        return lifetime.bind([this](const QString &text) { *seen << text; });
    }
};

} // namespace

TEST(LifetimeGuard, AnswersQueuedFromAnotherThreadRunOnlyWhileTheOwnerLives)
{
    struct Case {
        const char *name;
        bool destroyFirst;
        QStringList expected;
    };
    const Case cases[] = {
        {"owner alive", false, {QStringLiteral("reply")}},
        {"owner gone before the main queue turns", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        auto owner = std::make_unique<Owner>(&seen);
        std::function<void(const QString &)> answer = owner->answer();
        // The worker only queues the answer on the main queue. Nothing runs until drainMainQueue,
        // so destroying the owner between join and drain decides whether "reply" is recorded.
        std::thread worker([answer] { MainQueue::async([answer] { answer(QStringLiteral("reply")); }); });
        worker.join();
        if (c.destroyFirst)
            owner.reset();
        drainMainQueue();
        EXPECT_EQ(seen, c.expected);
        // The callable outlives its owner and stays harmless.
        owner.reset();
        // Calling the copy directly after the owner is gone must leave `seen` unchanged, so "late"
        // is dropped.
        answer(QStringLiteral("late"));
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(LifetimeGuard, InvalidateWaitsForACallRunningOnAnotherThread)
{
    std::mutex logMutex;
    QStringList log;
    auto append = [&](const QString &entry) {
        std::lock_guard<std::mutex> lock(logMutex);
        log << entry;
    };
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool entered = false;
    bool open = false;

    auto guard = std::make_unique<LifetimeGuard>();
    const LifetimeToken token = guard->token();
    // The call reports `entered`, then blocks until the main thread sets `open`. This keeps it
    // running on the worker while the destroyer thread resets the guard.
    auto call = guard->bind([&] {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            entered = true;
            gateChanged.notify_all();
            gateChanged.wait(lock, [&] { return open; });
        }
        append(QStringLiteral("call returned"));
    });
    std::thread worker(call);
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        // Waiting for `entered` makes sure the call is already running before the guard is
        // destroyed. Without it the reset could finish first, and the call would simply be
        // dropped.
        gateChanged.wait(lock, [&] { return entered; });
    }
    std::thread destroyer([&] {
        guard.reset();
        append(QStringLiteral("guard destroyed"));
    });
    // The destroyer has invalidated and now waits for the running call.
    ASSERT_TRUE(waitUntil([&] { return token.expired(); }));
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateChanged.notify_all();
    worker.join();
    destroyer.join();
    // "guard destroyed" is logged only after reset returns, so this order shows that destruction
    // waited for the running call to return.
    EXPECT_EQ(log, (QStringList{QStringLiteral("call returned"), QStringLiteral("guard destroyed")}));
    call(); // dropped: the gate would not be waited on again
    EXPECT_EQ(log.size(), 2);
}

TEST(LifetimeGuard, ACallThatDestroysItsOwnerReturnsAndLaterCallsAreDropped)
{
    auto guard = std::make_unique<LifetimeGuard>();
    int calls = 0;
    // The callable is held by the owner's side and destroyed during its own call, as an alert's
    // answer handler is when the answer closes the screen that owns it.
    auto held = std::make_unique<std::function<void()>>();
    *held = guard->bind([&] {
        // Both the guard and the std::function holding this very wrapper are destroyed inside the
        // call, and the call must still return normally.
        ++calls;
        guard.reset();
        held.reset();
    });
    // Copied before the call, so a wrapper survives `held.reset()` and can show that later calls
    // are dropped.
    std::function<void()> copy = *held;
    (*held)();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(guard);
    copy();
    EXPECT_EQ(calls, 1);
}

TEST(LifetimeGuard, TokenExpiresWithInvalidationOrDestruction)
{
    // A default-constructed token counts as expired, and calling invalidate twice is accepted.
    EXPECT_TRUE(LifetimeToken().expired());
    LifetimeGuard invalidated;
    const LifetimeToken first = invalidated.token();
    EXPECT_FALSE(first.expired());
    invalidated.invalidate();
    invalidated.invalidate();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(invalidated.isValid());

    // Built in place inside std::optional so that reset() destroys the guard without an explicit
    // invalidate.
    std::optional<LifetimeGuard> destroyed(std::in_place);
    const LifetimeToken second = destroyed->token();
    destroyed.reset();
    EXPECT_TRUE(second.expired());
}

TEST(LifetimeGuard, BindsToAQObjectAndToASharedObject)
{
    int calls = 0;
    auto *object = new QObject;
    // After the QObject is deleted, the call with 10 must not run, leaving `calls` at 1.
    auto toObject = bindToLifetime(object, [&](int add) { calls += add; });
    toObject(1);
    delete object;
    toObject(10);
    EXPECT_EQ(calls, 1);

    // The shared object stays alive while the call runs, even when its last owner lets go in it.
    auto shared = std::make_shared<QString>(QStringLiteral("kept"));
    std::weak_ptr<QString> watch = shared;
    QString readAfterRelease;
    // Inside the call the last outside owner lets go, yet watch.lock() still reaches the string.
    // So the wrapper holds a strong reference for the duration of the call. Afterwards `watch` is
    // expired, so it holds none between calls, and the second call does not run.
    auto toShared = bindToLifetime(shared, [&] {
        shared.reset();
        readAfterRelease = *watch.lock();
    });
    toShared();
    EXPECT_EQ(readAfterRelease, QStringLiteral("kept"));
    EXPECT_TRUE(watch.expired());
    readAfterRelease.clear();
    toShared();
    EXPECT_TRUE(readAfterRelease.isEmpty());
}
