/*
 * Uploads JPEG bytes as a hand-built multipart body in place of the usual JSON body. Its success
 * and error responses are made the same way as the login's.
 */
#include "network/account/KDServerRequestUploadUserAvatarImage.h"

#include "network/account/KDNUploadUserAvatarImageSuccessResponse.h"

// The same boundary is used both inside the body and in the content-type header.
const QByteArray KDServerRequestUploadUserAvatarImage::kBoundary = QByteArrayLiteral("AaB03x");

KDServerRequestUploadUserAvatarImage::KDServerRequestUploadUserAvatarImage(const QByteArray &avatarImage, quint64 globalUserId)
    : KDServerOperation(QStringLiteral("/users/%1/avatar").arg(static_cast<qint64>(globalUserId)), QStringLiteral("POST"),
                        std::nullopt, true)
    , m_avatarImage(avatarImage)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}

// One part only; the image bytes go in unchanged, and the closing delimiter ends the body.
QByteArray KDServerRequestUploadUserAvatarImage::multipartBody(const QByteArray &jpegData)
{
    QByteArray body;
    body += "--" + kBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"avatar\" \r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += jpegData;
    body += "--" + kBoundary + "--\r\n";
    return body;
}

void KDServerRequestUploadUserAvatarImage::setRequestHTTPBody(KDNURLRequest &request, const std::optional<QVariantMap> &) const
{
    // The JSON body handed in is ignored; this override only replaces this request's body with the
    // multipart bytes.
    request.httpBody = multipartBody(m_avatarImage);
    // The header must name the same boundary the body uses, or the server cannot split the part
    // out.
    request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + kBoundary, "content-type");
}

std::shared_ptr<KDNSuccessResponse> KDServerRequestUploadUserAvatarImage::successResponseForHTTPStatusCode(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const
{
    return std::make_shared<KDNUploadUserAvatarImageSuccessResponse>(httpStatusCode, responseDictionary);
}

std::shared_ptr<KDNErrorResponse> KDServerRequestUploadUserAvatarImage::errorResponseForHTTPStatusCode(int httpStatusCode) const
{
    // Error replies keep only their status, with no error object.
    return std::make_shared<KDNErrorResponse>(httpStatusCode, std::nullopt);
}
