#pragma once
// A mail as the composer holds it, and the standard MIME message built from it: multipart/mixed
// with one HTML part (UTF-8, base64) and each attachment as a base64 part whose name is encoded by
// RFC 2047 (Content-Type name) and RFC 2231 (Content-Disposition filename*), with an ASCII
// fallback. A header field (address, subject, file name, type) holding CR or LF is refused, so
// nothing a user or caller types can add a header; an attachment type that is not "type/subtype"
// travels as application/octet-stream. Pure; any thread.
#include "social/mail/KDSMailAttachment.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

struct MailMessage {
    QString from; // may be empty for a draft: the mail program fills it in
    QStringList to;
    QString subject;
    QString htmlBody;
    QList<KDSMailAttachment> attachments;
};

class MimeMessage {
public:
    struct Result {
        QByteArray bytes;  // the message with CRLF line ends
        QString error;     // why it could not be built (bytes empty then)
    };

    // A message to send, or a draft for the desktop's mail program, which carries "X-Unsent: 1"
    // so that the program opens it for editing and sending.
    enum class Kind { Message, Draft };

    static Result build(const MailMessage &message, const QDateTime &date, const QByteArray &boundary, Kind kind = Kind::Message);
    // Builds with the clock's date and a random boundary.
    static Result build(const MailMessage &message, Kind kind = Kind::Message);

    // An RFC 2047 encoded word sequence ("=?UTF-8?B?...?=", folded) for non-ASCII text; printable
    // ASCII as it is.
    static QByteArray encodedHeaderText(const QString &text);
    // The RFC 2231 form of a parameter value: "UTF-8''" and the percent-escaped bytes.
    static QByteArray extendedParameterValue(const QString &value);
    // Base64 in lines of 76 characters, each ended by CRLF.
    static QByteArray base64Lines(const QByteArray &data);
};
