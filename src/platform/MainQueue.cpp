/*
 * Routes work to the QCoreApplication's thread by queuing it as a queued invocation on the
 * application object; sync calls directly when already on that thread.
 */
#include "platform/MainQueue.h"

#include "platform/BlockingCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void MainQueue::async(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(app, "MainQueue::async", "no QCoreApplication");
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainQueue::sync(const std::function<void()> &fn)
{
    // Queuing from the main thread and then waiting would never return, so the call runs directly.
    if (isMain()) {
        fn();
        return;
    }
    BlockingCall::run([](std::function<void()> call) { async(std::move(call)); }, fn);
}

bool MainQueue::isMain()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
