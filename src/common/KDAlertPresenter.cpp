/*
 * Keeps one process-wide alert presenter behind a mutex. shared() creates the screen-layer
 * presenter on first use, and setShared swaps in another presenter and returns the one it
 * replaced.
 */
#include "common/KDAlertPresenter.h"

#include "platform/ui/AlertPresenter.h"

#include <mutex>

namespace {

// Hands the alert to the screen layer's shared presenter: the first button is the cancel button.
class ScreenAlertPresenter : public KDAlertPresenter {
public:
    void showAlert(const QString &title, const QString &message, const QStringList &buttonTitles,
                   DismissHandler onDismiss) override
    {
        // The first title becomes the cancel button and the rest become other buttons. With no
        // titles, the cancel title is an empty QString and there are no other buttons.
        AlertPresenter::present(
            Alert::alert(title, message, buttonTitles.value(0), buttonTitles.mid(1), std::move(onDismiss)));
    }
};

std::mutex g_mutex;
std::shared_ptr<KDAlertPresenter> g_shared;

} // namespace

std::shared_ptr<KDAlertPresenter> KDAlertPresenter::shared()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The presenter is made only on first use, or after setShared(nullptr), while the lock is held
    // so that two callers cannot each make one.
    if (!g_shared)
        g_shared = std::make_shared<ScreenAlertPresenter>();
    return g_shared;
}

std::shared_ptr<KDAlertPresenter> KDAlertPresenter::setShared(std::shared_ptr<KDAlertPresenter> presenter)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Callers still holding the old presenter keep it alive through their shared_ptr.
    std::shared_ptr<KDAlertPresenter> previous = std::move(g_shared);
    g_shared = std::move(presenter);
    return previous;
}
