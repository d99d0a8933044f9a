#pragma once
// Callbacks bound to an object's lifetime: a bound call that arrives after its object is gone is
// dropped, never applied to a destroyed object or to a screen that has moved on. This is the one way
// to drop late answers (queued main-queue calls, server replies, alert answers, animation and timer
// completions, social and mail completions).
//
// Three kinds of owner:
// - A plain object keeps a `LifetimeGuard` member and binds with `m_lifetime.bind(fn)`.
// - A QObject (a widget, a view controller) binds with `bindToLifetime(this, fn)`.
// - An object held by a shared_ptr binds with `bindToLifetime(weakPointer, fn)`; the object stays
//   alive while the call runs.
// A bound callable runs `fn` with the arguments it is given (its result is dropped) while the owner
// lives, and does nothing once the owner is gone. It may be copied, stored and destroyed anywhere.
//
// Threads:
// - `LifetimeGuard`: a bound callable may be invoked on any thread; `invalidate()` (also run by the
//   destructor) waits until calls already running on other threads have returned, so none of them
//   outlives the owner. A call on the thread that invalidates (an answer that destroys its own
//   owner) is not waited for. An owner whose bound calls run on other threads calls `invalidate()`
//   first in its destructor, before its members go. A bound call must never wait for the thread
//   that destroys its owner (that thread may be waiting for the call).
// - QObject: the bound callable is invoked on the object's thread (the main queue for widgets:
//   `MainQueue::async(bindToLifetime(this, fn))`), where the object is also destroyed.
// - shared_ptr: any thread.
// A reply that hops to the main queue binds there: `MainQueue::async(m_lifetime.bind(fn))` may be
// queued from any thread.
#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

class LifetimeToken;

class LifetimeGuard {
public:
    LifetimeGuard();
    // Invalidates (see invalidate()).
    ~LifetimeGuard();
    LifetimeGuard(const LifetimeGuard &) = delete;
    LifetimeGuard &operator=(const LifetimeGuard &) = delete;

    // A callable that runs `fn` only while this guard is valid.
    template <typename F>
    auto bind(F fn) const
    {
        return [state = m_state, fn = std::move(fn)](auto &&...args) mutable {
            // The callable itself may be destroyed by the call: keep the state on the stack.
            const std::shared_ptr<State> keep = state;
            RunningCall call(*keep);
            if (call.entered())
                fn(std::forward<decltype(args)>(args)...);
        };
    }

    // From now on every bound call is dropped; waits for those running on other threads.
    // Idempotent.
    void invalidate();
    bool isValid() const;
    // A weak observer that only answers whether this guard has been invalidated or destroyed.
    LifetimeToken token() const;

private:
    friend class LifetimeToken;

    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        bool valid = true;    // guarded by mutex
        int running = 0;      // guarded by mutex: bound calls between entry and return, all threads
    };

    // One bound call while it runs: counted in the state and on this thread's stack of calls.
    class RunningCall {
    public:
        explicit RunningCall(State &state);
        ~RunningCall();
        RunningCall(const RunningCall &) = delete;
        RunningCall &operator=(const RunningCall &) = delete;
        bool entered() const { return m_entered; }

    private:
        State &m_state;
        bool m_entered = false;
    };

    // Bound calls of `state` that are running on this thread (nested calls count each).
    static int runningOnThisThread(const State &state);

    std::shared_ptr<State> m_state;
};

class LifetimeToken {
public:
    LifetimeToken() = default;
    // True once the guard was invalidated or destroyed (and for a default token).
    bool expired() const;

private:
    friend class LifetimeGuard;
    explicit LifetimeToken(std::weak_ptr<LifetimeGuard::State> state)
        : m_state(std::move(state))
    {
    }
    std::weak_ptr<LifetimeGuard::State> m_state;
};

// A callable that runs `fn` only while `object` exists; invoke it on the object's thread.
template <typename F>
auto bindToLifetime(QObject *object, F fn)
{
    return [object = QPointer<QObject>(object), fn = std::move(fn)](auto &&...args) mutable {
        if (!object)
            return;
        Q_ASSERT_X(QThread::currentThread() == object->thread(), "bindToLifetime",
                   "a call bound to a QObject runs on the object's thread");
        fn(std::forward<decltype(args)>(args)...);
    };
}

// A callable that runs `fn` only while `object` exists, holding it for the call; any thread.
template <typename T, typename F>
auto bindToLifetime(std::weak_ptr<T> object, F fn)
{
    return [object = std::move(object), fn = std::move(fn)](auto &&...args) mutable {
        if (const std::shared_ptr<T> alive = object.lock())
            fn(std::forward<decltype(args)>(args)...);
    };
}

// The same for an object at hand: only a weak reference is kept.
template <typename T, typename F>
auto bindToLifetime(const std::shared_ptr<T> &object, F fn)
{
    return bindToLifetime(std::weak_ptr<T>(object), std::move(fn));
}
