/*
 * Parses a predicate format text into an immutable tree of KDPredicate::Node values, and lists or
 * renames the keys of that tree. A Parser first tokenizes the whole text and appends an End token.
 * A recursive-descent pass then builds flat Or and And nodes over Comparison leaves, taking
 * placeholder arguments left to right. On the first error, parse returns null and
 * predicateWithFormat keeps that message in the predicate. Nodes are shared as pointers to const,
 * so renaming copies nodes on the way down instead of editing shared ones.
 */
#include "database/predicate/KDPredicate.h"

#include <QDateTime>

namespace {

using Node = KDPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;
using Operator = KDPredicate::Operator;

// One lexical unit. `value` holds the parsed number or unescaped text, `op` holds the comparison
// for Operator tokens, and `position` is the character offset quoted in error messages.
struct Token {
    enum class Type { End, Identifier, Number, String, Placeholder, Operator, And, Or, Nil, LeftParen, RightParen, Dot };
    Type type = Type::End;
    QString text;
    QVariant value;
    Operator op = Operator::Equal;
    int position = 0;
};

// Used once: construct it with the format and arguments, then call parse. m_index walks m_tokens
// and m_nextArgument counts the arguments consumed so far.
class Parser {
public:
    Parser(const QString &format, const QVariantList &arguments) : m_text(format), m_arguments(arguments) {}

    NodePtr parse(QString *error)
    {
        if (!tokenize(error))
            return nullptr;
        NodePtr node = parseOr();
        // Text left after a complete expression is an error; for example "a == 1 b" reports
        // unexpected "b" at 7.
        if (node && current().type != Token::Type::End)
            fail(QStringLiteral("unexpected \"%1\" at %2").arg(current().text).arg(current().position));
        if (!m_error.isEmpty()) {
            *error = m_error;
            return nullptr;
        }
        // Every argument must be used: "a == %@" with two arguments fails with "2 arguments given,
        // 1 used".
        if (m_nextArgument < m_arguments.size()) {
            *error = QStringLiteral("%1 arguments given, %2 used").arg(m_arguments.size()).arg(m_nextArgument);
            return nullptr;
        }
        return node;
    }

private:
    bool tokenize(QString *error)
    {
        int i = 0;
        const int n = int(m_text.size());
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token token;
            token.position = i;
            // Identifiers run over letters, digits and underscores. AND, OR, NIL and NULL match in
            // any case, so "and" or "Null" is a keyword and can never be a key.
            if (c.isLetter() || c == QLatin1Char('_')) {
                int j = i + 1;
                while (j < n && (m_text.at(j).isLetterOrNumber() || m_text.at(j) == QLatin1Char('_')))
                    ++j;
                token.text = m_text.mid(i, j - i);
                const QString upper = token.text.toUpper();
                if (upper == QLatin1String("AND"))
                    token.type = Token::Type::And;
                else if (upper == QLatin1String("OR"))
                    token.type = Token::Type::Or;
                else if (upper == QLatin1String("NIL") || upper == QLatin1String("NULL"))
                    token.type = Token::Type::Nil;
                else
                    token.type = Token::Type::Identifier;
                i = j;
            } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < n
                                       && (m_text.at(i + 1).isDigit() || m_text.at(i + 1) == QLatin1Char('.')))) {
                int j = i + 1;
                bool real = false;
                while (j < n && (m_text.at(j).isDigit() || m_text.at(j) == QLatin1Char('.')
                                 || m_text.at(j) == QLatin1Char('e') || m_text.at(j) == QLatin1Char('E'))) {
                    if (!m_text.at(j).isDigit())
                        real = true;
                    // One sign may follow 'e' or 'E', so "1e-5" is read as one token. Any '.' or
                    // exponent makes the token a double; otherwise it is a qint64.
                    if ((m_text.at(j) == QLatin1Char('e') || m_text.at(j) == QLatin1Char('E')) && j + 1 < n
                        && (m_text.at(j + 1) == QLatin1Char('-') || m_text.at(j + 1) == QLatin1Char('+')))
                        ++j;
                    ++j;
                }
                token.text = m_text.mid(i, j - i);
                token.type = Token::Type::Number;
                bool ok = false;
                if (!real) {
                    // A value beyond qint64, such as 9223372036854775808, sets ok to false and
                    // fails as a bad number.
                    token.value = token.text.toLongLong(&ok);
                } else {
                    token.value = token.text.toDouble(&ok);
                }
                // Text that the loop accepted but cannot convert, such as "1.2.3" or "3e", fails
                // the whole tokenize.
                if (!ok) {
                    *error = QStringLiteral("bad number \"%1\" at %2").arg(token.text).arg(i);
                    return false;
                }
                i = j;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Starts as an empty non-null text, so a quoted '' gives a text value and not the
                // null QString that the %@ branch turns into nil.
                QString value = QStringLiteral("");
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    const QChar d = m_text.at(j);
                    if (d == QLatin1Char('\\') && j + 1 < n) {
                        const QChar e = m_text.at(j + 1);
                        if (e == QLatin1Char('n'))
                            value += QLatin1Char('\n');
                        else if (e == QLatin1Char('t'))
                            value += QLatin1Char('\t');
                        else
                            value += e;
                        j += 2;
                        continue;
                    }
                    // Only the quote character that opened the text closes it, so "it's" needs no
                    // escape.
                    if (d == c) {
                        closed = true;
                        ++j;
                        break;
                    }
                    value += d;
                    ++j;
                }
                if (!closed) {
                    *error = QStringLiteral("unterminated text at %1").arg(i);
                    return false;
                }
                token.type = Token::Type::String;
                // `text` keeps the quotes for error messages, while `value` holds the unescaped
                // content.
                token.text = m_text.mid(i, j - i);
                token.value = value;
                i = j;
            } else if (c == QLatin1Char('%')) {
                // Only %@ and %d are placeholders. Their arguments are taken later, in
                // parseOperand, in the order the placeholders appear.
                if (i + 1 < n && (m_text.at(i + 1) == QLatin1Char('@') || m_text.at(i + 1) == QLatin1Char('d'))) {
                    token.type = Token::Type::Placeholder;
                    token.text = m_text.mid(i, 2);
                    i += 2;
                } else {
                    *error = QStringLiteral("unknown placeholder at %1").arg(i);
                    return false;
                }
            } else if (c == QLatin1Char('(')) {
                token.type = Token::Type::LeftParen;
                token.text = c;
                ++i;
            } else if (c == QLatin1Char(')')) {
                token.type = Token::Type::RightParen;
                token.text = c;
                ++i;
            } else if (c == QLatin1Char('.')) {
                token.type = Token::Type::Dot;
                token.text = c;
                ++i;
            } else {
                // Two-character operators are tried before single ones, so "<=" is one LessOrEqual
                // token and not "<" then "=". A lone "!" is an unexpected character, and a lone
                // "=" means Equal.
                const QString two = m_text.mid(i, 2);
                struct { const char *text; Operator op; } const twoChar[] = {
                    {"==", Operator::Equal}, {"!=", Operator::NotEqual}, {"<>", Operator::NotEqual},
                    {"<=", Operator::LessOrEqual}, {"=<", Operator::LessOrEqual},
                    {">=", Operator::GreaterOrEqual}, {"=>", Operator::GreaterOrEqual}};
                bool matched = false;
                if (two == QLatin1String("&&") || two == QLatin1String("||")) {
                    token.type = two == QLatin1String("&&") ? Token::Type::And : Token::Type::Or;
                    token.text = two;
                    i += 2;
                    matched = true;
                }
                for (const auto &candidate : twoChar) {
                    if (!matched && two == QLatin1String(candidate.text)) {
                        token.type = Token::Type::Operator;
                        token.op = candidate.op;
                        token.text = two;
                        i += 2;
                        matched = true;
                    }
                }
                if (!matched && (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>'))) {
                    token.type = Token::Type::Operator;
                    token.op = c == QLatin1Char('=') ? Operator::Equal : (c == QLatin1Char('<') ? Operator::Less : Operator::Greater);
                    token.text = c;
                    ++i;
                    matched = true;
                }
                if (!matched) {
                    *error = QStringLiteral("unexpected character \"%1\" at %2").arg(c).arg(i);
                    return false;
                }
            }
            m_tokens.push_back(token);
        }
        // The End token, placed at the text's length, stops every parse loop and gives end-of-text
        // errors a position.
        Token end;
        end.position = n;
        m_tokens.push_back(end);
        return true;
    }

    const Token &current() const { return m_tokens.at(m_index); }
    void advance()
    {
        // Never steps past the End token, so current() stays valid even when a failed parse keeps
        // reading tokens.
        if (m_index + 1 < int(m_tokens.size()))
            ++m_index;
    }
    void fail(const QString &message)
    {
        // Keeps only the first message, so the reported error is the earliest failure.
        if (m_error.isEmpty())
            m_error = message;
    }

    // Builds one flat Or node for a run of ORs and returns a lone operand unwrapped. "a==1 OR b==2
    // OR c==3" gives an Or with three children, while a single comparison stays a Comparison node.
    NodePtr parseOr()
    {
        NodePtr left = parseAnd();
        if (!left)
            return nullptr;
        if (current().type != Token::Type::Or)
            return left;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Or;
        node->children.push_back(left);
        while (current().type == Token::Type::Or) {
            advance();
            NodePtr right = parseAnd();
            if (!right)
                return nullptr;
            node->children.push_back(right);
        }
        return node;
    }

    // Same shape one level down. Because parseOr calls parseAnd, "a==1 OR b==2 AND c==3" gives
    // Or[a==1, And[b==2, c==3]].
    NodePtr parseAnd()
    {
        NodePtr left = parsePrimary();
        if (!left)
            return nullptr;
        if (current().type != Token::Type::And)
            return left;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::And;
        node->children.push_back(left);
        while (current().type == Token::Type::And) {
            advance();
            NodePtr right = parsePrimary();
            if (!right)
                return nullptr;
            node->children.push_back(right);
        }
        return node;
    }

    NodePtr parsePrimary()
    {
        // A parenthesized group returns its inner node directly, with no node of its own. So
        // "(a==1 OR b==2) OR c==3" nests one Or inside another instead of flattening them.
        if (current().type == Token::Type::LeftParen) {
            advance();
            NodePtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (current().type != Token::Type::RightParen) {
                fail(QStringLiteral("missing \")\" at %1").arg(current().position));
                return nullptr;
            }
            advance();
            return inner;
        }
        KDPredicate::Operand left;
        if (!parseOperand(&left))
            return nullptr;
        if (current().type != Token::Type::Operator) {
            fail(QStringLiteral("expected a comparison at %1").arg(current().position));
            return nullptr;
        }
        const Operator op = current().op;
        advance();
        KDPredicate::Operand right;
        if (!parseOperand(&right))
            return nullptr;
        // Exactly one side must be a key, so "a == b" and "1 == 2" both fail. Operands keep the
        // side they were written on, so in "5 < age" the value stays on the left.
        if (left.isKey == right.isKey) {
            fail(QStringLiteral("a comparison needs one key and one value (at %1)").arg(current().position));
            return nullptr;
        }
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Comparison;
        node->left = left;
        node->op = op;
        node->right = right;
        return node;
    }

    bool parseOperand(KDPredicate::Operand *operand)
    {
        const Token token = current();
        switch (token.type) {
        case Token::Type::Identifier:
            advance();
            operand->isKey = true;
            operand->key = token.text;
            // ".length" must be spelled exactly in lower case; any other word after the dot fails.
            if (current().type == Token::Type::Dot) {
                advance();
                if (current().type != Token::Type::Identifier || current().text != QLatin1String("length")) {
                    fail(QStringLiteral("only \".length\" may follow a key (at %1)").arg(current().position));
                    return false;
                }
                advance();
                operand->length = true;
            }
            return true;
        case Token::Type::Nil:
            advance();
            // An invalid QVariant is the nil form used for values throughout KDPredicate.
            operand->value = QVariant();
            return true;
        case Token::Type::Number:
        case Token::Type::String:
            advance();
            operand->value = token.value;
            return true;
        case Token::Type::Placeholder: {
            advance();
            // Running out of arguments fails here; surplus arguments are caught at the end of
            // parse.
            if (m_nextArgument >= m_arguments.size()) {
                fail(QStringLiteral("missing argument for %1 at %2").arg(token.text).arg(token.position));
                return false;
            }
            const QVariant argument = m_arguments.at(m_nextArgument++);
            // %d accepts whatever QVariant::toLongLong converts, so the text "12" becomes 12. The
            // error message counts arguments from 1, because m_nextArgument has already moved past
            // this one.
            if (token.text == QLatin1String("%d")) {
                bool ok = false;
                const qint64 integer = argument.toLongLong(&ok);
                if (!ok) {
                    fail(QStringLiteral("argument %1 is no integer").arg(m_nextArgument));
                    return false;
                }
                operand->value = integer;
            } else {
                // A null QString (like nil) is nil.
                const bool nil = argument.isNull() || (argument.typeId() == QMetaType::QString && argument.toString().isNull());
                // Any other argument, including an empty non-null text, is kept unchanged.
                operand->value = nil ? QVariant() : argument;
            }
            return true;
        }
        default:
            fail(QStringLiteral("expected a key or a value at %1").arg(token.position));
            return false;
        }
    }

    QString m_text;
    QVariantList m_arguments;
    std::vector<Token> m_tokens;
    int m_index = 0;
    int m_nextArgument = 0;
    QString m_error;
};

// Walks the tree depth-first, left operand before right, so keys come in order of appearance. A
// key used both plain and with .length is listed once.
void collectKeys(const NodePtr &node, QStringList *keys)
{
    if (node->kind == Node::Kind::Comparison) {
        for (const KDPredicate::Operand *operand : {&node->left, &node->right}) {
            if (operand->isKey && !keys->contains(operand->key))
                keys->append(operand->key);
        }
        return;
    }
    for (const NodePtr &child : node->children)
        collectKeys(child, keys);
}

// Nodes are const and may be shared with other predicates, so each node is copied and its children
// are replaced with renamed copies. A key without an entry keeps its name.
NodePtr renamed(const NodePtr &node, const QHash<QString, QString> &renames)
{
    auto copy = std::make_shared<Node>(*node);
    if (node->kind == Node::Kind::Comparison) {
        for (KDPredicate::Operand *operand : {&copy->left, &copy->right}) {
            if (operand->isKey)
                operand->key = renames.value(operand->key, operand->key);
        }
    } else {
        for (NodePtr &child : copy->children)
            child = renamed(child, renames);
    }
    return copy;
}

} // namespace

// m_format is kept even when parsing fails, so a log line can show the text that did not parse.
// The "empty predicate" message is only a fallback for a null root with no message.
KDPredicate KDPredicate::predicateWithFormat(const QString &format, const QVariantList &arguments)
{
    KDPredicate predicate;
    predicate.m_format = format;
    Parser parser(format, arguments);
    QString error;
    predicate.m_root = parser.parse(&error);
    if (!predicate.m_root)
        predicate.m_error = error.isEmpty() ? QStringLiteral("empty predicate") : error;
    return predicate;
}

KDPredicate KDPredicate::comparison(const QString &key, Operator op, const QVariant &value)
{
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Comparison;
    node->left.isKey = true;
    node->left.key = key;
    node->op = op;
    // Same nil rule as %@: an invalid QVariant or a null QString becomes nil.
    const bool nil = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull());
    node->right.value = nil ? QVariant() : value;
    KDPredicate predicate;
    predicate.m_root = node;
    // Indexed by the Operator value, so this table must follow the enum's order; for example,
    // LessOrEqual gives "age <= %@". The key is not checked here; an unknown key shows up when the
    // predicate is bound.
    const char *const texts[] = {"==", "!=", "<", "<=", ">", ">="};
    predicate.m_format = QStringLiteral("%1 %2 %@").arg(key, QLatin1String(texts[int(op)]));
    return predicate;
}

QStringList KDPredicate::keys() const
{
    QStringList keys;
    // An invalid predicate has no root and gives no keys.
    if (m_root)
        collectKeys(m_root, &keys);
    return keys;
}

KDPredicate KDPredicate::predicateByRenamingKeys(const QHash<QString, QString> &renames) const
{
    // With no renames, the copy shares the tree. m_format always keeps the old key names.
    KDPredicate predicate = *this;
    if (m_root && !renames.isEmpty())
        predicate.m_root = renamed(m_root, renames);
    return predicate;
}
