#pragma once
// One ad placed by an ad network: a view inside the ad view that asked for it (an interstitial's
// view stays hidden; the network shows it from a screen). It loads after `start()` and reports by
// its signals, always later on the main queue, never from inside the call that started it.
// Main thread only; owned by its Qt parent.
#include "app/ads/AdRequest.h"
#include "platform/ui/View.h"

class ViewController;

class AdNetworkAd : public View {
    Q_OBJECT

public:
    AdNetworkAd(const AdRequest &request, QWidget *parent);

    const AdRequest &request() const { return m_request; }

    // Starts loading (and refreshing, for a banner that refreshes); again: loads anew.
    virtual void start() = 0;
    // Stops refreshing, or pauses a rich-media ad.
    virtual void pause() = 0;
    // Refreshes again, or resumes a rich-media ad.
    virtual void resume() = 0;
    // Ends the ad: no more loading and no more signals.
    virtual void stop() = 0;
    // Shows a loaded interstitial over the screen.
    virtual void presentFromViewController(ViewController *controller) = 0;

Q_SIGNALS:
    void didLoad();
    void didFailToLoad(const QString &reason);
    // A rich-media ad is about to appear.
    void willAnimateIn();
    // A rich-media ad opened its expanded view.
    void didExpand(QWidget *expandedAd);
    // The ad ended on its own or by the user: finished, hidden, or about to disappear.
    void didClose();

private:
    AdRequest m_request;
};
