/*
 * Reads a network's reply with Qt's JSON parser and QVariant maps. parseJson is the entry point
 * that the other functions build on. A reply that is not a JSON object has no error members.
 */
#include "social/post/KDSReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

namespace KDSReply {

std::optional<QVariant> parseJson(const QByteArray &data)
{
    // Wrapping the reply in an array lets a bare value ("true", "123") parse as well.
    QJsonParseError error;
    // Example: the data true becomes [true], an array of one element, and that element is
    // returned. Empty data becomes [] and fails the size check.
    const QJsonDocument document = QJsonDocument::fromJson('[' + data + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first().toVariant();
}

int graphErrorCode(const QVariant &json)
{
    const QVariant error = json.toMap().value(QStringLiteral("error"));
    // A non-numeric code reads as 0, the same as having no error object.
    return error.typeId() == QMetaType::QVariantMap ? error.toMap().value(QStringLiteral("code")).toInt() : 0;
}

bool isErrorReply(int httpStatus, const QVariant &json)
{
    if (httpStatus < 200 || httpStatus > 299)
        return true;
    const QVariantMap object = json.toMap();
    return object.contains(QStringLiteral("error")) || object.contains(QStringLiteral("errors"));
}

QString shortDescription(int httpStatus, const QByteArray &data)
{
    QString text = QStringLiteral("status %1, %2 bytes").arg(httpStatus).arg(data.size());
    const std::optional<QVariant> json = parseJson(data);
    if (!json)
        return text;
    const QVariantMap object = json->toMap();
    QVariantMap error = object.value(QStringLiteral("error")).toMap();
    // When there is no error object, the first element of an errors list is used instead.
    if (error.isEmpty())
        error = object.value(QStringLiteral("errors")).toList().value(0).toMap();
    if (!error.isEmpty()) {
        text += QStringLiteral(", error %1: %2")
                    .arg(error.value(QStringLiteral("code")).toString(), error.value(QStringLiteral("message")).toString().left(120));
    }
    return text;
}

} // namespace KDSReply
