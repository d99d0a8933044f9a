#pragma once
// Load a user's profile (GET "/users/<id>"). The reply must carry a "userData" object; the loaded
// profile is merged into the engine user when the ids match.
#include "network/engine/KDServerOperation.h"

class KDServerRequestGetUserInfo : public KDServerOperation {
public:
    explicit KDServerRequestGetUserInfo(qint64 globalId);

    qint64 globalId() const { return m_globalId; }

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;

protected:
    void requestDidSucceed(KDNetworkEngine &engine, const KDNSuccessResponse &response) override;

private:
    qint64 m_globalId;
};
