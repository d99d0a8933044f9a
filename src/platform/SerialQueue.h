#pragma once
// A serial queue: one worker thread that runs queued calls one at a time, in FIFO order.
//
// `async` and `sync` may be called from any thread. `sync` called on the queue's own thread runs the
// call at once instead of waiting for itself. The destructor runs what is already queued, then
// stops the thread (never destroy a queue from one of its own calls). The worker is a QThread, so Qt objects used inside a call have an event
// dispatcher.
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

class SerialQueue {
public:
    explicit SerialQueue(QString name = QString());
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    void async(std::function<void()> fn);
    void sync(const std::function<void()> &fn);
    bool isCurrent() const;
    QString name() const { return m_name; }

private:
    void run();

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_calls; // guarded by m_mutex
    bool m_stopping = false;                   // guarded by m_mutex
    QThread *m_thread = nullptr;
};
