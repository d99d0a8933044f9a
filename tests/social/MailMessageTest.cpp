/*
 * Checks MimeMessage::build, which turns a MailMessage into raw message bytes, by parsing the
 * output back with a small reader defined here and comparing headers and parts with the input. The
 * first test covers a non-ASCII subject, an HTML body with escaped text, a binary attachment and a
 * text attachment, a fixed date and boundary, the 78-character line limit, and the draft variant
 * that adds X-Unsent. The second test feeds fields holding line breaks, or a malformed address,
 * and expects empty bytes and an error text.
 */
#include "social/mail/MailMessage.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
// A reader written for the test: headers unfolded, parts split at the boundary, base64 decoded,
// RFC 2047 words and RFC 2231 values turned back into text.
struct ParsedPart {
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Undoes folding by joining a CRLF followed by a space onto the previous line. It then keeps each
// line whose colon comes after at least one character. When a header name repeats, the last value
// wins.
QMap<QByteArray, QByteArray> parseHeaders(const QByteArray &block)
{
    QMap<QByteArray, QByteArray> headers;
    QByteArray unfolded = block;
    unfolded.replace("\r\n ", " ");
    for (const QByteArray &line : unfolded.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0)
            headers.insert(trimmed.left(colon).toLower(), trimmed.mid(colon + 1).trimmed());
    }
    return headers;
}

// Concatenates the decoded bytes of every base64 encoded word before turning them into text, so a
// character split across two words comes back whole. Anything between the words, such as folding
// spaces, is dropped. Text without such words is returned as plain UTF-8.
QString decodeWords(const QByteArray &text)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QString out;
    QRegularExpressionMatchIterator it = word.globalMatch(QString::fromLatin1(text));
    if (!it.hasNext())
        return QString::fromUtf8(text);
    QByteArray bytes;
    while (it.hasNext())
        bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
    return QString::fromUtf8(bytes);
}

// Matches name=value at the start or after a semicolon, taking the quoted form from group 2 or the
// bare form from group 3. The name is put into the pattern as is, so callers escape regex
// characters, as with filename\\* below. A missing parameter yields an empty array.
QByteArray parameter(const QByteArray &header, const QByteArray &name)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|;)\\s*%1=(\"([^\"]*)\"|([^;\\s]*))").arg(QString::fromLatin1(name)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    return (match.captured(2).isEmpty() ? match.captured(3) : match.captured(2)).toLatin1();
}

QList<ParsedPart> parseMultipart(const QByteArray &message, QMap<QByteArray, QByteArray> &topHeaders)
{
    // Headers end at the first blank line. A line equal to the boundary opens a new part, and the
    // closing boundary with -- ends the last part without opening another.
    const qsizetype split = message.indexOf("\r\n\r\n");
    topHeaders = parseHeaders(message.left(split));
    const QByteArray boundary = "--" + parameter(topHeaders.value("content-type"), "boundary");
    QList<ParsedPart> parts;
    const QList<QByteArray> chunks = message.mid(split + 4).split('\n');
    QByteArray current;
    bool inPart = false;
    // Turns the text gathered since the last boundary into a part, unless no part was open, which
    // skips the preamble. All CRLFs are stripped from the body before base64 decoding, so a body
    // that is not base64 loses its line breaks too.
    const auto flush = [&] {
        if (!inPart)
            return;
        const qsizetype end = current.indexOf("\r\n\r\n");
        ParsedPart part;
        part.headers = parseHeaders(current.left(end));
        QByteArray body = current.mid(end + 4);
        body.replace("\r\n", "");
        part.body = part.headers.value("content-transfer-encoding") == "base64" ? QByteArray::fromBase64(body) : body;
        parts.append(part);
    };
    // Splitting on LF and dropping a trailing CR, then appending CRLF, leaves each gathered part
    // with CRLF line ends for flush to split on.
    for (QByteArray line : chunks) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == boundary || line == boundary + "--") {
            flush();
            current.clear();
            inPart = line == boundary;
            continue;
        }
        current += line + "\r\n";
    }
    return parts;
}
}

TEST(MimeMessage, BuildsAMessageThatParsesBack)
{
    MailMessage mail;
    mail.from = "me@example.org";
    mail.to = {"friend@example.com"};
    mail.subject = QString::fromUtf8("Mein Puls: 62 Schläge pro Minute – heute früh gemessen und für gut befunden");
    const QString note = "<script>alert(1)</script> & \"quotes\"";
    mail.htmlBody = "<html><body><p>" + note.toHtmlEscaped() + "</p><p>Grüße</p></body></html>";
    // 3000 bytes of 0x01 followed by a NUL, 0xff and 0x10, so the attachment is binary and spans
    // many base64 lines.
    const QByteArray picture = QByteArray(3000, '\x01') + QByteArray("\x00\xff\x10", 3);
    mail.attachments = {KDSMailAttachment(picture, QString::fromUtf8("Herz ❤ Kurve.png"), "image/png"),
                        KDSMailAttachment("a,b\n1,2\n", "data.csv", "text/csv; charset=\"x\"")};

    // A fixed date with a +01:00 offset and a fixed boundary make the output deterministic; the
    // Date header check below expects exactly this time.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone(3600));
    const MimeMessage::Result result = MimeMessage::build(mail, date, "b0undary");
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // Splitting on LF leaves each CR on its line, so the 78-character limit counts it; folded
    // header lines and base64 lines must all fit.
    for (const QByteArray &line : result.bytes.split('\n'))
        EXPECT_LE(line.size(), 78) << "line length: " << line.toStdString();

    QMap<QByteArray, QByteArray> headers;
    const QList<ParsedPart> parts = parseMultipart(result.bytes, headers);
    EXPECT_EQ(headers.value("from"), "me@example.org");
    EXPECT_EQ(headers.value("to"), "friend@example.com");
    EXPECT_EQ(headers.value("mime-version"), "1.0");
    EXPECT_FALSE(headers.contains("x-unsent")) << "a message to send is no draft";
    EXPECT_EQ(headers.value("date"), "Wed, 04 Mar 2026 05:06:07 +0100");
    EXPECT_TRUE(headers.value("content-type").startsWith("multipart/mixed;"));
    // The long non-ASCII subject must come back unchanged once its encoded words are decoded.
    EXPECT_EQ(decodeWords(headers.value("subject")), mail.subject);

    // A draft is the same message marked as unsent, for the mail program to open for editing.
    QMap<QByteArray, QByteArray> draftHeaders;
    // Same mail, date and boundary built as Kind::Draft. It must differ only by X-Unsent while
    // keeping the same subject and three parts.
    const QList<ParsedPart> draftParts = parseMultipart(MimeMessage::build(mail, date, "b0undary", MimeMessage::Kind::Draft).bytes, draftHeaders);
    EXPECT_EQ(draftHeaders.value("x-unsent"), "1");
    EXPECT_EQ(draftHeaders.value("subject"), headers.value("subject"));
    EXPECT_EQ(draftParts.size(), 3);

    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].headers.value("content-type"), "text/html; charset=UTF-8");
    EXPECT_EQ(QString::fromUtf8(parts[0].body), mail.htmlBody);
    // The body is compared with the already escaped HTML, and the raw script tag must not appear.
    EXPECT_FALSE(parts[0].body.contains("<script>")) << "the note travels escaped";

    EXPECT_EQ(parts[1].body, picture);
    EXPECT_TRUE(parts[1].headers.value("content-type").startsWith("image/png;"));
    // The file name travels three ways: as encoded words in name, percent-encoded after a UTF-8''
    // prefix in filename*, and in the plain filename with each non-ASCII character replaced by an
    // underscore.
    EXPECT_EQ(decodeWords(parameter(parts[1].headers.value("content-type"), "name")), mail.attachments[0].fileName());
    const QByteArray extended = parameter(parts[1].headers.value("content-disposition"), "filename\\*");
    ASSERT_TRUE(extended.startsWith("UTF-8''"));
    // mid(7) skips the seven characters of the UTF-8'' prefix before percent-decoding.
    EXPECT_EQ(QUrl::fromPercentEncoding(extended.mid(7)), mail.attachments[0].fileName());
    EXPECT_EQ(parameter(parts[1].headers.value("content-disposition"), "filename"), "Herz _ Kurve.png");

    EXPECT_EQ(parts[2].body, "a,b\n1,2\n");
    EXPECT_TRUE(parts[2].headers.value("content-type").startsWith("application/octet-stream;"))
        << "a type with parameters of its own is not passed through";
}

TEST(MimeMessage, HeaderFieldsWithLineBreaksOrBadAddressesAreRefused)
{
    // Builds a minimal valid mail, applies one change and returns what MimeMessage::build gives
    // with its default arguments.
    const auto withChange = [](const std::function<void(MailMessage &)> &change) {
        MailMessage mail;
        mail.to = {"friend@example.com"};
        mail.subject = "Hi";
        change(mail);
        return MimeMessage::build(mail);
    };
    // Each change puts a CR or LF into a field that ends up in a header (subject, recipient,
    // sender, attachment name, attachment type), or gives a recipient that is not an address.
    const std::vector<std::function<void(MailMessage &)>> refused = {
        [](MailMessage &m) { m.subject = "Hi\r\nBcc: victim@example.com"; },
        [](MailMessage &m) { m.to = {"friend@example.com\nBcc: x@example.com"}; },
        [](MailMessage &m) { m.from = "me@example.org\r\nX: y"; },
        [](MailMessage &m) { m.attachments = {KDSMailAttachment("x", "a\r\nContent-Type: text/html", "text/plain")}; },
        [](MailMessage &m) { m.attachments = {KDSMailAttachment("x", "a.txt", "text/plain\nX: y")}; },
        [](MailMessage &m) { m.to = {"not an address"}; },
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        const MimeMessage::Result result = withChange(refused[i]);
        // A refused build yields no bytes at all, not a partial message, plus an error text; the
        // streamed index names the failing case.
        EXPECT_TRUE(result.bytes.isEmpty()) << i;
        EXPECT_FALSE(result.error.isEmpty()) << i;
    }
    // The unchanged mail builds, which shows the refusals come from the changes alone.
    const MimeMessage::Result plain = withChange([](MailMessage &) {});
    EXPECT_FALSE(plain.bytes.isEmpty());
    EXPECT_TRUE(plain.bytes.contains("\r\nSubject: Hi\r\n"));
    EXPECT_FALSE(plain.bytes.contains("From:")) << "a draft without a sender leaves it to the mail program";
}
