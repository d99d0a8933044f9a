#pragma once
// A Facebook post. In the background it logs in with its options (permissions as a list and
// audience: missing ones are programming errors that stop the program; a missing app id, which
// comes from the settings, ends in the login's error code 3), checks for content, hands
// itself to its post handler when it has one, and otherwise POSTs to the Graph path "/me/photos"
// (with images, each a JPEG part "picture" named "image<n>.jpg"), to its server URL, or to
// "/me/feed", with "message", "link" (the last link) and the request parameters.
//
// The reply: none or not JSON → code 7; Graph error 190 (token expired or invalid) → one credential
// renewal per post object and the same request again with the renewed account, a second 190 or a
// failed renewal → code 6; any other error reply (non-2xx or an "error" object) → code 8; else
// posted (2). A request refused before sending (another host than the Graph host) fails with its
// own error. Without an app id the sheet is not shown: the sheet's handler gets (1, code 3).
#include "social/post/KDSPost.h"

#include "social/request/SocialRequest.h"

class KDSAccount;
class KDSLogin;

class KDSFacebookPost : public KDSPost {
public:
    static std::shared_ptr<KDSFacebookPost> create();

    std::shared_ptr<KDSLogin> facebookLogin() const { return m_facebookLogin; }
    std::shared_ptr<KDSAccount> facebookAccount() const { return m_facebookAccount; }
    bool renewedCredentials() const { return m_renewedCredentials; }

    std::shared_ptr<KDSPost> copy() const override;
    int communityType() const override { return KDSSocialCommunityTypeFacebook; }

    // Stops the program when the permissions or the audience are missing (a programming error).
    void assertOptions() const;
    bool hasAppId() const;

protected:
    void publishInBackground() override;
    void publishWithSheet() override;

private:
    KDSFacebookPost() = default;
    SocialRequest makeRequest() const;
    void sendRequest(const SocialRequest &request, const std::shared_ptr<KDSAccount> &account);
    void handleReply(const SocialRequest &request, const SocialRequest::Response &response);

    std::shared_ptr<KDSLogin> m_facebookLogin;
    std::shared_ptr<KDSAccount> m_facebookAccount;
    bool m_renewedCredentials = false;
};
