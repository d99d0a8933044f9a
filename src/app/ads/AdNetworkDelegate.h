#pragma once
// What an ad network asks the ad view that placed an ad. The optional answers are nothing by
// default: the network then keeps its own behaviour. Main thread.
#include <QString>

#include <optional>
#include <utility>

class ViewController;

class AdNetworkDelegate {
public:
    virtual ~AdNetworkDelegate() = default;

    // The screen that presents what an ad opens (a landing page, an expanded or full-screen ad).
    virtual ViewController *viewControllerForPresentingAd() const = 0;
    // The banner network's application token.
    virtual QString applicationToken() const { return QString(); }
    virtual std::optional<bool> richMediaEnabled() const { return std::nullopt; }
    virtual std::optional<bool> debuggingEnabled() const { return std::nullopt; }
    virtual std::optional<bool> downloadTrackingEnabled() const { return std::nullopt; }
    // The banner change animation: its type and its duration in seconds.
    virtual std::optional<std::pair<int, double>> bannerAnimation() const { return std::nullopt; }
    // The user's age in years and gender ("M", "F") as decimal text; a null string tells nothing.
    virtual QString userAge() const { return QString(); }
    virtual QString userGender() const { return QString(); }
};
