#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <thread>

TEST(NotificationCenter, DeliversByNameAndSenderUntilTheTokenGoes)
{
    NotificationCenter center;
    int senderA = 0;
    int senderB = 0;
    QStringList seen;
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
        MainQueue::async([&] { onMainAfterHop = MainQueue::isMain(); });
    });
    std::thread worker([&] { center.post(QStringLiteral("Bg")); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(deliveredOn, workerId);
    EXPECT_TRUE(waitUntil([&] { return onMainAfterHop; }));
}
