/*
 * Builds the bytes of a MIME message from a MailMessage in one pass. First, every field bound for
 * a header is checked for line breaks and every address for validity; the first failure ends the
 * build with an error and no bytes. Then the headers, one base64 HTML part and one base64 part per
 * attachment are appended, separated by the boundary. The helpers here provide the header text
 * encodings and the 76-character base64 lines.
 */
#include "social/mail/MailMessage.h"

#include "common/KDHelper.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

namespace {
bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A quoted-string for a parameter: printable ASCII without quotes or backslashes, else "_".
QByteArray asciiFallback(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += (c.unicode() >= 0x20 && c.unicode() <= 0x7e && c != QLatin1Char('"') && c != QLatin1Char('\\')) ? char(c.unicode()) : '_';
    return out;
}

QByteArray rfc2822Date(const QDateTime &date)
{
    // offsetFromUtc is in seconds; converted to minutes it yields the sign, hours and minutes of
    // the zone. So 19800 s gives 330 and "+0530", and -18000 s gives -300 and "-0500".
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}
}

QByteArray MimeMessage::base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 100 bytes encode to 136 characters: one line of 76 and one of 60, each ended by CRLF. Empty
    // data gives nothing.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray MimeMessage::encodedHeaderText(const QString &text)
{
    // Empty text counts as printable and comes back empty.
    if (isPrintableAscii(text))
        return text.toLatin1();
    // Words of at most 39 bytes of UTF-8 (52 base64 characters, 64 with the markers), so a header
    // line stays within 78 characters; a character is never split.
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so its UTF-8 bytes never split across two
        // words; a lone high surrogate at the end is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        // Twenty "é" (2 bytes each) reach 38 bytes after nineteen; the twentieth would make 40, so
        // a 38-byte word is closed and a 2-byte word follows.
        if (chunk.size() + bytes.size() > 39) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    return words.join("\r\n ");
}

QByteArray MimeMessage::extendedParameterValue(const QString &value)
{
    // Percent-encodes the UTF-8 bytes, keeping letters, digits and "-._~": "ä b" gives
    // "UTF-8''%C3%A4%20b".
    return "UTF-8''" + value.toUtf8().toPercentEncoding();
}

MimeMessage::Result MimeMessage::build(const MailMessage &message, Kind kind)
{
    // The boundary holds "_", which base64 never produces, and every part body here is base64, so
    // the boundary cannot occur inside a part.
    return build(message, Clock::shared().now(), "=_kd_" + QUuid::createUuid().toByteArray(QUuid::Id128), kind);
}

MimeMessage::Result MimeMessage::build(const MailMessage &message, const QDateTime &date, const QByteArray &boundary, Kind kind)
{
    Result result;
    // The subject and file names are checked too, even though they are encoded later.
    QStringList fields{message.from, message.subject};
    fields << message.to;
    for (const KDSMailAttachment &attachment : message.attachments)
        fields << attachment.fileName() << attachment.mimeType();
    for (const QString &field : fields) {
        if (hasLineBreak(field)) {
            result.error = QStringLiteral("A header field holds a line break.");
            return result;
        }
    }
    // The sender is checked only when set, so a draft without one passes; an empty recipient list
    // also passes and yields no To line.
    for (const QString &address : message.to + (message.from.isEmpty() ? QStringList() : QStringList{message.from})) {
        if (!KDHelper::isEmailValid(address)) {
            result.error = QStringLiteral("\"%1\" is not an e-mail address.").arg(address);
            return result;
        }
    }

    QByteArray out;
    if (!message.from.isEmpty())
        out += "From: " + message.from.toUtf8() + "\r\n";
    if (!message.to.isEmpty())
        out += "To: " + message.to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    out += "Subject: " + encodedHeaderText(message.subject) + "\r\n";
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@pulsory.invalid>\r\n";
    if (kind == Kind::Draft)
        out += "X-Unsent: 1\r\n"; // mail programs open such a message for editing, not as received
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    out += "\r\nThis is a multi-part message in MIME format.\r\n";

    out += "\r\n--" + boundary + "\r\n";
    out += "Content-Type: text/html; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(message.htmlBody.toUtf8());

    static const QRegularExpression mimeType(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+$"));
    for (const KDSMailAttachment &attachment : message.attachments) {
        // A type that is not a single "type/subtype" pair, such as an empty one or one with
        // parameters, becomes application/octet-stream.
        const QByteArray type = mimeType.match(attachment.mimeType()).hasMatch() ? attachment.mimeType().toLatin1()
                                                                                : QByteArray("application/octet-stream");
        const QByteArray encodedName = encodedHeaderText(attachment.fileName());
        out += "\r\n--" + boundary + "\r\n";
        // name carries the encoded words only when the file name needed them, otherwise the ASCII
        // fallback; filename* below always carries the full UTF-8 name.
        out += "Content-Type: " + type + ";\r\n name=\"" + (encodedName.contains("=?") ? encodedName : asciiFallback(attachment.fileName())) + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + asciiFallback(attachment.fileName()) + "\";\r\n";
        out += " filename*=" + extendedParameterValue(attachment.fileName()) + "\r\n\r\n";
        out += base64Lines(attachment.data());
    }
    out += "\r\n--" + boundary + "--\r\n";
    result.bytes = out;
    return result;
}
