#pragma once
// Fixtures of the screen-layer tests: a screen that records its life-cycle calls into a shared
// journal, and a fixture with a visible window, a test environment and instant animations.
#include "platform/ui/Animator.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/FakeClock.h"
#include "support/Screenshots.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure output for lists of texts.
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << "[" << list.join(QStringLiteral(", ")).toStdString() << "]";
}

// A fake clock installed for the scope of a test (animations and delays step with `advance`).
struct FakeClockHolder {
    FakeClock clock;
    ScopedClock scope{clock};
    void advance(qint64 milliseconds) { clock.advance(milliseconds); }
};

class RecordingScreen : public ViewController {
public:
    RecordingScreen(QString name, QStringList *journal, QObject *parent = nullptr)
        : ViewController(parent), m_name(std::move(name)), m_journal(journal)
    {
        setObjectName(m_name);
        setTitle(m_name);
    }

    void record(const QString &call) const
    {
        if (m_journal)
            *m_journal << m_name + QLatin1Char('.') + call;
    }

protected:
    void viewDidLoad() override { record(QStringLiteral("viewDidLoad")); }
    void viewWillAppear(bool) override { record(QStringLiteral("viewWillAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("viewDidAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("viewWillDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("viewDidDisappear")); }

    QString m_name;
    QStringList *m_journal;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousScale = Animator::shared().durationScale();
        Animator::shared().setDurationScale(0);
        window = std::make_unique<Window>();
    }
    void TearDown() override
    {
        window.reset();
        drainMainQueue();
        Animator::shared().setDurationScale(m_previousScale);
    }

    // Runs queued completions and finishes running moves.
    void settle()
    {
        drainMainQueue();
        Animator::shared().update();
        drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestEnvironment environment;
    QStringList journal;
    std::unique_ptr<Window> window;

private:
    double m_previousScale = 1;
};

