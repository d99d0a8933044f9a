/*
 * Parses a reply body that must be one JSON object into a QVariantMap, using recursive descent
 * over the raw bytes. parseObject builds a Parser. parseDocument, parseObjectBody, parseArrayBody
 * and parseValue then call each other, passing the container depth and all moving the one
 * m_position. Every failure returns false through fail, which keeps the first message with its
 * byte offset. Whole numbers that fit 64 bits become qlonglong and other numbers double; null
 * becomes a nullptr QVariant. Member names without escapes are decoded once and then reused from a
 * hash keyed by their bytes.
 */
#include "network/engine/KDNJsonParser.h"

#include <QByteArrayView>
#include <QHash>
#include <QStringDecoder>
#include <QVariantList>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Member names kept for sharing; past this many different ones, new names are not kept.
constexpr qsizetype kMaximumSharedNames = 4096;

// The parser is used for one parse: its position, error and name cache are not reset between
// documents.
class Parser {
public:
    explicit Parser(const QByteArray &text)
        : m_begin(text.constData())
        , m_position(text.constData())
        , m_end(text.constData() + text.size())
    {
    }

    // Only an object may sit at the top, with white space allowed around it. An empty body fails
    // at byte 0.
    bool parseDocument(QVariantMap &object)
    {
        skipSpace();
        if (!consume('{'))
            return fail(QStringLiteral("the reply is no JSON object"));
        // The top object counts as depth 1, so at most kMaximumDepth objects and arrays can be
        // nested.
        if (!parseObjectBody(object, 1))
            return false;
        skipSpace();
        // fail returns false, so this expression reads as "at the end, or else record the trailing
        // garbage".
        return m_position == m_end || fail(QStringLiteral("garbage after the JSON object"));
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString &why)
    {
        // Only the first message is kept, so the callers that return false after a nested failure
        // do not overwrite its cause or offset.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 (at byte %2)").arg(why).arg(m_position - m_begin);
        return false;
    }

    void skipSpace()
    {
        while (m_position < m_end && (*m_position == ' ' || *m_position == '\t' || *m_position == '\n' || *m_position == '\r'))
            ++m_position;
    }

    bool consume(char c)
    {
        if (m_position < m_end && *m_position == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    bool consumeWord(const char *word)
    {
        const qsizetype length = qsizetype(std::strlen(word));
        // The length check comes first, so memcmp never reads past the body. For example, "tru" at
        // the end fails as an unknown literal.
        if (m_end - m_position < length || std::memcmp(m_position, word, size_t(length)) != 0)
            return false;
        m_position += length;
        return true;
    }

    // After the opening brace.
    bool parseObjectBody(QVariantMap &object, int depth)
    {
        skipSpace();
        if (consume('}'))
            return true;
        for (;;) {
            skipSpace();
            if (!consume('"'))
                return fail(QStringLiteral("a member name is expected"));
            QString name;
            if (!parseStringBody(name, true))
                return false;
            skipSpace();
            if (!consume(':'))
                return fail(QStringLiteral("':' is expected"));
            QVariant value;
            if (!parseValue(value, depth))
                return false;
            // QVariantMap::insert replaces an existing key, so the last of duplicate member names
            // wins.
            object.insert(name, value);
            skipSpace();
            if (consume(','))
                continue;
            if (consume('}'))
                return true;
            return fail(QStringLiteral("',' or '}' is expected"));
        }
    }

    // After the opening bracket.
    bool parseArrayBody(QVariantList &array, int depth)
    {
        skipSpace();
        if (consume(']'))
            return true;
        for (;;) {
            QVariant value;
            if (!parseValue(value, depth))
                return false;
            array.append(std::move(value));
            skipSpace();
            if (consume(','))
                continue;
            if (consume(']'))
                return true;
            return fail(QStringLiteral("',' or ']' is expected"));
        }
    }

    bool parseValue(QVariant &value, int depth)
    {
        skipSpace();
        if (m_position == m_end)
            return fail(QStringLiteral("a value is expected"));
        switch (*m_position) {
        case '{': {
            // The depth is checked before any recursion, which bounds stack use for input like
            // "[[[[…".
            if (depth >= KDNJsonParser::kMaximumDepth)
                return fail(QStringLiteral("nested too deeply"));
            ++m_position;
            QVariantMap object;
            if (!parseObjectBody(object, depth + 1))
                return false;
            value = QVariant(std::move(object));
            return true;
        }
        case '[': {
            if (depth >= KDNJsonParser::kMaximumDepth)
                return fail(QStringLiteral("nested too deeply"));
            ++m_position;
            QVariantList array;
            if (!parseArrayBody(array, depth + 1))
                return false;
            value = QVariant(std::move(array));
            return true;
        }
        case '"': {
            ++m_position;
            QString text;
            if (!parseStringBody(text, false))
                return false;
            value = QVariant(std::move(text));
            return true;
        }
        case 't':
            if (!consumeWord("true"))
                return fail(QStringLiteral("unknown literal"));
            value = QVariant(true);
            return true;
        case 'f':
            if (!consumeWord("false"))
                return fail(QStringLiteral("unknown literal"));
            value = QVariant(false);
            return true;
        case 'n':
            if (!consumeWord("null"))
                return fail(QStringLiteral("unknown literal"));
            // This nullptr type is the one KDNJson::isNull tests for, besides invalid and null
            // variants.
            value = QVariant::fromValue(nullptr);
            return true;
        default:
            // Anything that is not a container, string or literal must be a number, and
            // parseNumber reports "invalid number" at this byte otherwise.
            return parseNumber(value);
        }
    }

    bool parseNumber(QVariant &value)
    {
        const char *start = m_position;
        const char *p = m_position;
        bool whole = true;
        if (p < m_end && *p == '-')
            ++p;
        // A leading zero takes no further digits, so "01" parses 0 and the caller then fails on
        // '1'.
        if (p < m_end && *p == '0') {
            ++p;
        } else if (p < m_end && *p >= '1' && *p <= '9') {
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        } else {
            return fail(QStringLiteral("invalid number"));
        }
        if (p < m_end && *p == '.') {
            whole = false;
            ++p;
            // A dot or exponent must be followed by a digit, so "1." and "1e" are rejected.
            if (p == m_end || *p < '0' || *p > '9')
                return fail(QStringLiteral("invalid number"));
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || *p < '0' || *p > '9')
                return fail(QStringLiteral("invalid number"));
            while (p < m_end && *p >= '0' && *p <= '9')
                ++p;
        }
        m_position = p;
        if (whole) {
            qint64 integer = 0;
            // from_chars fails for whole numbers beyond 64 bits, such as "9223372036854775808",
            // and those are then read as a double.
            const auto [end, error] = std::from_chars(start, p, integer);
            if (error == std::errc() && end == p) {
                value = QVariant(qlonglong(integer));
                return true;
            }
        }
        double number = 0.0;
        const auto [end, error] = std::from_chars(start, p, number);
        // The double path rejects values that overflow to infinity, such as "1e999".
        if (error != std::errc() || end != p || !std::isfinite(number))
            return fail(QStringLiteral("number out of range"));
        // A whole number that fits 64 bits is an integer, as QJsonDocument has it.
        if (number == std::floor(number) && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            value = QVariant(qlonglong(number));
        else
            value = QVariant(number);
        return true;
    }

    bool appendUtf8(QString &text, const char *begin, const char *end)
    {
        if (begin == end)
            return true;
        // Each raw run is decoded on its own, and the state is reset so that no earlier piece's
        // leftover or error flag carries over. A multibyte sequence cannot span two pieces,
        // because pieces break only at ASCII quote or backslash.
        m_decoder.resetState();
        text += m_decoder.decode(QByteArrayView(begin, end - begin));
        return !m_decoder.hasError() || fail(QStringLiteral("invalid UTF-8 in a string"));
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // After the opening quote; leaves the position after the closing one.
    bool parseStringBody(QString &text, bool shareName)
    {
        const char *start = m_position;
        const char *p = m_position;
        // The quick scan stops at a quote, backslash or control byte. Anything but a quote is sent
        // to the slow path below, which also reports control characters.
        while (p < m_end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
        if (p < m_end && *p == '"') {
            // No escapes: the common case, and the one whose names are shared.
            const QByteArrayView bytes(start, p - start);
            m_position = p + 1;
            if (shareName) {
                // The lookup happens before decoding, so a repeated name skips UTF-8 work and
                // shares the stored QString's data.
                const auto known = m_names.constFind(bytes);
                if (known != m_names.constEnd()) {
                    text = known.value();
                    return true;
                }
            }
            if (!appendUtf8(text, start, p))
                return false;
            // Names are cached only after they decode without error. The cap bounds the hash when
            // a reply has many distinct names.
            if (shareName && m_names.size() < kMaximumSharedNames)
                m_names.insert(bytes, text);
            return true;
        }
        // With escapes: decoded piece by piece.
        const char *piece = start;
        p = start;
        while (p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '"') {
                if (!appendUtf8(text, piece, p))
                    return false;
                m_position = p + 1;
                return true;
            }
            if (c < 0x20) {
                m_position = p;
                return fail(QStringLiteral("control character in a string"));
            }
            if (c != '\\') {
                ++p;
                continue;
            }
            if (!appendUtf8(text, piece, p))
                return false;
            // A backslash as the last byte ends the loop and is reported as an unterminated
            // string.
            if (++p == m_end)
                break;
            switch (*p) {
            case '"': text += QLatin1Char('"'); break;
            case '\\': text += QLatin1Char('\\'); break;
            case '/': text += QLatin1Char('/'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'u': {
                // Five bytes are needed here: the 'u' and four hex digits.
                if (m_end - p < 5) {
                    m_position = p;
                    return fail(QStringLiteral("invalid escape"));
                }
                int unit = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = hexValue(p[i]);
                    if (digit < 0) {
                        m_position = p;
                        return fail(QStringLiteral("invalid escape"));
                    }
                    unit = unit * 16 + digit;
                }
                // Each escape adds one UTF-16 unit, so a surrogate pair written as two escapes
                // forms one character in the QString.
                text += QChar(char16_t(unit));
                p += 4;
                break;
            }
            default:
                m_position = p;
                return fail(QStringLiteral("invalid escape"));
            }
            // p is on the escape's last byte, so both the scan and the next raw piece resume after
            // it.
            piece = ++p;
        }
        m_position = m_end;
        return fail(QStringLiteral("unterminated string"));
    }

    const char *m_begin;
    const char *m_position;
    const char *m_end;
    QString m_error;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    // Views into the body, which outlives the parse.
    QHash<QByteArrayView, QString> m_names;
};

} // namespace

// The body is taken by value and the parser lives only inside the inner block, so the byte views
// in its name cache never outlive the bytes. *error is written only on failure.
std::optional<QVariantMap> KDNJsonParser::parseObject(QByteArray body, QString *error)
{
    QVariantMap object;
    bool ok = false;
    {
        Parser parser(body);
        ok = parser.parseDocument(object);
        if (!ok && error)
            *error = parser.error();
    }
    if (!ok)
        return std::nullopt;
    return object;
}
