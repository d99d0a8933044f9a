// The application with a probe: when the tab bar is painted for the first time, the process prints
// "painted <peak resident kB>" on its standard output and ends. Animations run at once, so the time
// measured is the launch's work, not the start-up animation's 1.5 s.
//   pulsory-launch-probe            the application (as scripts/run starts it)
//   pulsory-launch-probe --bare     the bare window of launch-bare-window, shown by this program (so
//                                   after loading every library the application links)
//   pulsory-launch-probe --steps    the application, printing on the standard error when each launch
//                                   step ended (milliseconds since the process began)
//   pulsory-launch-probe --seed     stores a logged-in user in the data folder and ends, so that the
//                                   launch goes to the tab bar and not to the login flow
#include "FirstPaintProbe.h"

#include "app/AppDelegate.h"
#include "app/ApplicationMain.h"
#include "database/KDDatabaseUser.h"
#include "database/store/KDPersistentStore.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "profile/session/KDMeModule.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {
using launchprobe::FirstPaintProbe;
using launchprobe::millisecondsSinceProcessStart;

int seed(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!KDPersistentStore::openDefaultStore().ok())
        return 1;
    KDDatabaseUser::Ptr user = KDDatabaseUser::createEntity();
    user->setGlobalId(1);
    user->setEmail(QStringLiteral("bench@example.org"));
    user->setImageURLString(QStringLiteral("http://127.0.0.1/avatar.png"));
    if (!user->saveAndWait().ok())
        return 1;
    UserDefaults::standard().setValue(KDMeModule::kUserLocalIdKey, user->objectId());
    return UserDefaults::standard().synchronize() ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--steps") == 0)
        std::fprintf(stderr, "%8.1f ms  main\n", millisecondsSinceProcessStart());
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return launchprobe::showBareWindow(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--seed") == 0)
        return seed(argc, argv);
    const bool steps = argc > 1 && std::strcmp(argv[1], "--steps") == 0;
    FirstPaintProbe probe(steps);
    ApplicationHooks hooks;
    hooks.willLaunch = [steps](AppDelegate &delegate) {
        // The start-up animation and the cross-dissolve after it end at once.
        Animator::shared().setDurationScale(0);
        if (!steps)
            return;
        std::fprintf(stderr, "%8.1f ms  launch begins\n", millisecondsSinceProcessStart());
        delegate.setLaunchStepObserver([](const QString &step) {
            std::fprintf(stderr, "%8.1f ms  %s\n", millisecondsSinceProcessStart(), qPrintable(step));
        });
    };
    hooks.didLaunch = [&probe](AppDelegate &delegate) { delegate.tabBarController()->view()->installEventFilter(&probe); };
    return applicationMain(argc, argv, hooks);
}
