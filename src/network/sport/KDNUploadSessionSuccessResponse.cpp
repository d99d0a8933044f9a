/*
 * Reads the server's session id from an upload reply. fromReply turns away a reply with no
 * dictionary, or with no id the strict reader accepts. Otherwise it builds the response, whose
 * constructor reads the same key again and keeps 0 when nothing is read.
 */
#include "network/sport/KDNUploadSessionSuccessResponse.h"

#include "network/engine/KDNReplyValue.h"

namespace {
const QString kRunSessionId = QStringLiteral("runSessionId");
}

KDNUploadSessionSuccessResponse::KDNUploadSessionSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary)
    : KDNSuccessResponse(httpStatusCode, std::move(responseDictionary))
    , m_globalSessionId(static_cast<qint64>(KDNReplyValue::serverId(dictionary().value(kRunSessionId)).value_or(0)))
{
}

std::shared_ptr<KDNUploadSessionSuccessResponse> KDNUploadSessionSuccessResponse::fromReply(
    int httpStatusCode, const std::optional<QVariantMap> &responseDictionary)
{
    // The strict id reader: a number beyond 64 bits is no id (it would saturate into one).
    if (!responseDictionary || !KDNReplyValue::serverId(responseDictionary->value(kRunSessionId)))
        return nullptr;
    return std::make_shared<KDNUploadSessionSuccessResponse>(httpStatusCode, responseDictionary);
}
