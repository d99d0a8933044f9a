#pragma once
// Reading a network's reply to a post: JSON (fragments allowed), the Graph error code, and whether
// the reply is an error (a status outside 2xx, or an "error"/"errors" member). Pure; any thread.
#include <QByteArray>
#include <QVariant>

#include <optional>

namespace KDSReply {

// The reply as JSON, or none when it is not JSON.
std::optional<QVariant> parseJson(const QByteArray &data);
// The "code" of the reply's "error" object, or 0.
int graphErrorCode(const QVariant &json);
bool isErrorReply(int httpStatus, const QVariant &json);
// A short form for the console: status, size and the error's code and message when there is one.
QString shortDescription(int httpStatus, const QByteArray &data);

} // namespace KDSReply
