#pragma once
// Log in with e-mail and password (POST "/auth/login") or with a social-network access token
// (POST "/auth/loginFb", token type "OAuth2.0"). A success sets the engine user's server id. A
// 2xx reply without a positive integer "userId" is a failed login. Error responses carry the
// status and no error object (402: credentials refused).
#include "network/engine/KDServerOperation.h"

class KDServerRequestLogin : public KDServerOperation {
public:
    KDServerRequestLogin(const QString &email, const QString &password);
    explicit KDServerRequestLogin(const QString &facebookAccessToken);
    // Runs on the engine's account queue.
    bool isAccountRequest() const override { return true; }

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool isFacebookLogin() const { return m_isFacebookLogin; }

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
    std::shared_ptr<KDNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) const override;

protected:
    void requestDidSucceed(KDNetworkEngine &engine, const KDNSuccessResponse &response) override;

private:
    QString m_email;
    QString m_password;
    bool m_isFacebookLogin = false;
};
