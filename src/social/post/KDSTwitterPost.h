#pragma once
// A Twitter post. In the background it logs in, hands itself to its post handler when it has one,
// checks for content, builds the status text (the message followed by a space and each link), which
// may hold at most 140 UTF-16 units (code 4 beyond), and POSTs "status" and the request parameters
// to "/1.1/statuses/update.json", or with images (JPEG parts "media" named "image<n>.jpg") to
// "/1.1/statuses/update_with_media.json", signed with OAuth 1.0a. An error reply (non-2xx or an
// "errors"/"error" member) fails with code 8; no reply fails with the request's error.
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/post/KDSPost.h"

class KDSAccount;
class KDSLogin;

class KDSTwitterPost : public KDSPost {
public:
    static constexpr int kMaximumLength = 140;

    static std::shared_ptr<KDSTwitterPost> create();

    std::shared_ptr<KDSLogin> twitterLogin() const { return m_twitterLogin; }
    std::shared_ptr<KDSAccount> twitterAccount() const { return m_twitterAccount; }
    // The tweet sheet being shown (the library's compose sheet in its Twitter mode).
    WQFacebookComposeViewController *composeViewController() const { return m_composeViewController; }

    // The status text: the message (empty when none), then " <link>" for each link in order.
    QString statusText() const;

    std::shared_ptr<KDSPost> copy() const override;
    int communityType() const override { return KDSSocialCommunityTypeTwitter; }

protected:
    void publishInBackground() override;
    void publishWithSheet() override;

private:
    KDSTwitterPost() = default;
    void send();

    std::shared_ptr<KDSLogin> m_twitterLogin;
    std::shared_ptr<KDSAccount> m_twitterAccount;
    QPointer<WQFacebookComposeViewController> m_composeViewController;
};
