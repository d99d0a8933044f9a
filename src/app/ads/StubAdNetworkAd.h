#pragma once
// The ad of a StubAdNetwork: shows nothing and fails to load after every start. Main thread only.
#include "app/ads/AdNetworkAd.h"

class StubAdNetworkAd : public AdNetworkAd {
    Q_OBJECT

public:
    StubAdNetworkAd(const AdRequest &request, QWidget *parent);

    void start() override;
    void pause() override {}
    void resume() override {}
    void stop() override;
    void presentFromViewController(ViewController *) override {}

private:
    bool m_stopped = false;
};
