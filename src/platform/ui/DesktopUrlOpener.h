#pragma once
// The desktop's URL opener: QDesktopServices for http, https and mailto URLs; any other URL is
// refused with a developer warning. Main thread.
#include "platform/ui/UrlOpener.h"

class DesktopUrlOpener : public UrlOpener {
public:
    bool openURL(const QUrl &url) override;
};
