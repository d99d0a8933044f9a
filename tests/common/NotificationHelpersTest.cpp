/*
 * Checks the notification helpers. A named notification carries an optional sender and object, and
 * a user object travels in the user info under one key. Posting on the main thread delivers before
 * returning when called from the main thread, and blocks a worker until the main thread has
 * delivered.
 */
#include "common/NotificationHelpers.h"

#include "platform/MainQueue.h"
#include "support/Wait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(NotificationHelpers, UserObjectTravelsUnderItsKey)
{
    NotificationCenter center;
    std::vector<Notification> received;
    auto token = center.addObserver("Saved", [&](const Notification &n) { received.push_back(n); });
    int sender = 0;

    // Three posts: one with sender, object and user object, one with an invalid user object, and
    // one with a valid but empty list.
    NotificationHelpers::postNotificationName(center, "Saved", &sender, QVariant("screen"), QVariant(42));
    NotificationHelpers::postNotificationName(center, "Saved", &sender, QVariant(), QVariant());
    NotificationHelpers::postNotificationName(center, "Saved", nullptr, QVariant(), QVariantList());

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].sender, &sender);
    EXPECT_EQ(received[0].object.toString(), "screen");
    EXPECT_EQ(received[0].userInfo, (QVariantMap{{"userObject", 42}}));
    EXPECT_EQ(NotificationHelpers::userObject(received[0]).toInt(), 42);
    EXPECT_TRUE(received[1].userInfo.isEmpty()); // no user object: no user info at all
    EXPECT_FALSE(NotificationHelpers::userObject(received[1]).isValid());
    // An empty list is a user object.
    EXPECT_TRUE(received[2].userInfo.contains("userObject"));
}

TEST(NotificationHelpers, PostOnMainThreadFromMainAndFromAWorker)
{
    NotificationCenter center;
    std::atomic<int> deliveredOnMain{0};
    std::atomic<int> deliveredElsewhere{0};
    // The observer counts deliveries by the thread it runs on; these posts carry no sender and no
    // user info.
    auto token = center.addObserver("Ping", [&](const Notification &n) {
        EXPECT_EQ(n.sender, nullptr);
        EXPECT_TRUE(n.userInfo.isEmpty());
        (MainQueue::isMain() ? deliveredOnMain : deliveredElsewhere)++;
    });

    // On the main thread it posts directly, before returning.
    NotificationHelpers::postNotificationNameOnMainThread(center, "Ping");
    EXPECT_EQ(deliveredOnMain.load(), 1);

    // From a worker it waits until the main thread has delivered.
    std::atomic<bool> workerSawDelivery{false};
    std::atomic<bool> workerDone{false};
    QThread *worker = QThread::create([&] {
        NotificationHelpers::postNotificationNameOnMainThread(center, "Ping");
        // Read as soon as the call returns, so it is true only if the main thread delivered before
        // the worker was released.
        workerSawDelivery = deliveredOnMain.load() == 2;
        workerDone = true;
    });
    worker->start();
    // The test thread polls here until the worker finishes; the worker's post returns only after
    // the main thread has delivered it.
    EXPECT_TRUE(waitUntil([&] { return workerDone.load(); }));
    worker->wait();
    delete worker;
    EXPECT_TRUE(workerSawDelivery.load());
    EXPECT_EQ(deliveredElsewhere.load(), 0);
}
