#pragma once
// Upload the user's avatar (POST "/users/<id>/avatar"). Always logs in first. The body is one
// multipart part named "avatar" with the JPEG bytes unchanged (boundary "AaB03x"); the login try
// still sends JSON. Error responses carry the status and no error object.
#include "network/engine/KDServerOperation.h"

#include <QByteArray>

class KDServerRequestUploadUserAvatarImage : public KDServerOperation {
public:
    static const QByteArray kBoundary; // "AaB03x"

    KDServerRequestUploadUserAvatarImage(const QByteArray &avatarImage, quint64 globalUserId);

    QByteArray avatarImage() const { return m_avatarImage; }
    // The multipart body for the JPEG bytes.
    static QByteArray multipartBody(const QByteArray &jpegData);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
    std::shared_ptr<KDNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode) const override;
    void setRequestHTTPBody(KDNURLRequest &request, const std::optional<QVariantMap> &httpBody) const override;

private:
    QByteArray m_avatarImage;
};
