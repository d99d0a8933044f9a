#include "platform/ui/AlertPresenter.h"

#include "platform/ui/MessageBoxAlertPresenter.h"

namespace {
std::shared_ptr<AlertPresenter> &installed()
{
    static std::shared_ptr<AlertPresenter> presenter;
    return presenter;
}
}

AlertPresenter &AlertPresenter::shared()
{
    if (!installed())
        installed() = std::make_shared<MessageBoxAlertPresenter>();
    return *installed();
}

std::shared_ptr<AlertPresenter> AlertPresenter::setShared(std::shared_ptr<AlertPresenter> presenter)
{
    auto previous = installed();
    installed() = std::move(presenter);
    return previous;
}
