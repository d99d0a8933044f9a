#pragma once
// The application's process: the Qt application, the desktop's stand-ins for the phone (camera,
// device options, fonts, the platform Application), the AppDelegate's launch and the event loop.
//
// No exception crosses the event loop: one thrown by anything the loop delivers (an event, a queued
// call, a timer) is caught there, the loop ends, and `applicationMain` reports it on the standard
// error and answers -1, as it does for an exception thrown before or after the loop. A launch that
// cannot run (the store refused) answers 1 with its reason.
//
// With `--social-accounts` the accounts screen comes first, on its own (SocialAccountsLaunch); its
// Done launches the application.
//
// The hooks, when given, run with the delegate before and after its launch (the launch benchmark's
// probe uses them; the application gives none).
#include <QApplication>

#include <exception>
#include <functional>

class AppDelegate;

// A QApplication whose event delivery catches exceptions: the first one ends the loop with -1 and
// is kept for `rethrowCaught`.
class ExceptionCatchingApplication : public QApplication {
    Q_OBJECT
public:
    ExceptionCatchingApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // Throws the exception the loop caught, if any.
    void rethrowCaught();
    bool hasCaught() const { return bool(m_caught); }

private:
    std::exception_ptr m_caught;
};

struct ApplicationHooks {
    std::function<void(AppDelegate &)> willLaunch;
    std::function<void(AppDelegate &)> didLaunch;
};

int applicationMain(int argc, char **argv, const ApplicationHooks &hooks = {});
