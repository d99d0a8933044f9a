#pragma once
// A narrow interface for handing a web address to the desktop (the browser), as the phone hands
// one to its store or browser.
//
// `shared()` hands http and https addresses to the screen layer's UrlOpener and refuses any other
// scheme; tests install one that records what it was asked with `setShared`. Main thread only.
#include <QUrl>

#include <memory>

class KDURLOpener {
public:
    virtual ~KDURLOpener() = default;
    // True when the address was handed over.
    virtual bool openURL(const QUrl &url) = 0;

    static std::shared_ptr<KDURLOpener> shared();
    // Installs an opener (null restores the desktop one); answers the one installed before.
    static std::shared_ptr<KDURLOpener> setShared(std::shared_ptr<KDURLOpener> opener);
};
