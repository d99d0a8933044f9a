#pragma once
// Shared pieces of the application's view tests: a fake clock that steps the Animator, an event
// recorder, a fake URL opener, the application's style sheet and the checked PNG writer for people to look at (KD_SCREENSHOT_DIR).
#include "app/tools/HeartrateStyleSheet.h"
#include "common/KDEventLog.h"
#include "platform/ui/Animator.h"
#include "platform/ui/FakeAlertPresenter.h"
#include "platform/ui/FakeUrlOpener.h"
#include "platform/ui/UrlOpener.h"
#include "support/AnimationClock.h"
#include "support/FakeClock.h"
#include "support/Screenshots.h"
#include "support/Wait.h"

#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <mutex>

// Records every event of the shared event log (registered once for the process).
class RecordedEvents : public KDEventLogger {
public:
    static RecordedEvents &shared()
    {
        static std::shared_ptr<RecordedEvents> recorder = [] {
            auto r = std::make_shared<RecordedEvents>();
            KDEventLog::sharedLog().addLogger(r);
            return r;
        }();
        return *recorder;
    }
    void logEvent(const QString &eventName) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << eventName;
    }
    void logEventWithParameters(const QString &eventName, const QVariantMap &) override { logEvent(eventName); }
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// Installs a FakeUrlOpener for its scope.
class ScopedURLOpener {
public:
    ScopedURLOpener() : opener(std::make_shared<FakeUrlOpener>()), m_previous(UrlOpener::setShared(opener)) {}
    ~ScopedURLOpener() { UrlOpener::setShared(m_previous); }
    std::shared_ptr<FakeUrlOpener> opener;

private:
    std::shared_ptr<UrlOpener> m_previous;
};

// Installs a FakeAlertPresenter for its scope.
class ScopedAlertPresenter {
public:
    ScopedAlertPresenter() : alerts(std::make_shared<FakeAlertPresenter>()), m_previous(AlertPresenter::setShared(alerts)) {}
    ~ScopedAlertPresenter() { AlertPresenter::setShared(m_previous); }
    std::shared_ptr<FakeAlertPresenter> alerts;

private:
    std::shared_ptr<AlertPresenter> m_previous;
};

// Installs the application's sheet ("heartrate" of the bundle) as the global sheet for its scope, as
// the launch does: the screens take their colours and fonts from it.
class ScopedApplicationStyleSheet {
public:
    ScopedApplicationStyleSheet()
        : m_previous(KDStyleSheet::globalStyleSheet())
    {
        KDStyleSheet::setGlobalStyleSheet(std::make_shared<HeartrateStyleSheet>(HeartrateStyleSheet::kSheetName));
    }
    ~ScopedApplicationStyleSheet() { KDStyleSheet::setGlobalStyleSheet(m_previous); }
    ScopedApplicationStyleSheet(const ScopedApplicationStyleSheet &) = delete;
    ScopedApplicationStyleSheet &operator=(const ScopedApplicationStyleSheet &) = delete;

private:
    std::shared_ptr<KDStyleSheet> m_previous;
};

// The widget drawn at the phone's scale on a white ground, its layout checked (see
// support/Screenshots.h); written to $KD_SCREENSHOT_DIR/<name>.png when that variable names a folder.
inline QImage screenshot(QWidget &widget, const QString &name, const PictureAllowances &allowances = {})
{
    return savePicture(widget, name, allowances);
}
