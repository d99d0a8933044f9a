/*
 * One QThread runs run(), which takes calls from m_calls under m_mutex and runs each with the
 * mutex released; async appends and wakes it, sync goes through BlockingCall from other threads,
 * and the destructor sets m_stopping and joins the thread.
 */
#include "platform/SerialQueue.h"

#include "platform/BlockingCall.h"

#include <QThread>

SerialQueue::SerialQueue(QString name)
    : m_name(std::move(name))
{
    m_thread = QThread::create([this] { run(); });
    if (!m_name.isEmpty())
        m_thread->setObjectName(m_name);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    Q_ASSERT_X(!isCurrent(), "SerialQueue", "a queue cannot be destroyed from one of its own calls");
    m_thread->wait();
    delete m_thread;
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(fn));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &fn)
{
    // On the worker itself, queuing and waiting would block forever behind the call now running.
    if (isCurrent()) {
        fn();
        return;
    }
    BlockingCall::run([this](std::function<void()> call) { async(std::move(call)); }, fn);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_calls.empty(); });
            // Only an empty queue ends the loop, so after m_stopping every queued call still runs,
            // including calls queued meanwhile.
            if (m_calls.empty())
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}
