#pragma once
// The host of a full-screen start-up ad (KDRichMediaAdView). The view tells it exactly one of
// closed or no ads found; it never sends the other two.
class KDRichMediaAdView;

class KDRichMediaViewDelegate {
public:
    virtual ~KDRichMediaViewDelegate() = default;

    virtual void kdRichMediaViewClosed(KDRichMediaAdView *view) = 0;
    virtual void kdRichMediaViewDidOpened(KDRichMediaAdView *view) = 0;
    virtual void kdRichMediaViewNoAdsFound(KDRichMediaAdView *view) = 0;
    virtual void kdRichMediaViewAdDidLoad(KDRichMediaAdView *) {}
};
