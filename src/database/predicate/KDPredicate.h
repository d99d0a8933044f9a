#pragma once
// A query predicate, parsed once from a format text into a tree. The language:
//   comparisons   key == value, key = value, key != value (also <>), <, <=, >, >= (also =<, =>),
//                 with the key on either side
//   keys          attribute names, optionally followed by ".length" (characters of a text; a nil
//                 text has length 0)
//   values        nil, numbers (123, -4.5), quoted texts ("..." or '...', backslash escapes) and
//                 the placeholders %@ (the next argument as it is) and %d (the next argument as an
//                 integer)
//   connectives   AND / &&, OR / ||, parentheses; AND binds tighter than OR
// Keywords are case-insensitive. Arguments become values in the tree and never become text, so a
// value can never change the shape of the query. Nothing here fails: a text that does not parse
// gives an invalid predicate that says why, and a fetch with it fails (InvalidPredicate).
//
// Predicates are immutable values, cheap to copy and safe to share between threads.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class KDPredicate {
public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

    struct Operand {
        bool isKey = false;
        QString key;          // for keys
        bool length = false;  // key followed by ".length"
        QVariant value;       // for values; invalid for nil
    };

    struct Node {
        enum class Kind { And, Or, Comparison };
        Kind kind = Kind::Comparison;
        std::vector<std::shared_ptr<const Node>> children; // And, Or
        Operand left;                                       // Comparison
        Operator op = Operator::Equal;
        Operand right;
    };

    // An invalid predicate ("no predicate given").
    KDPredicate() = default;

    static KDPredicate predicateWithFormat(const QString &format, const QVariantList &arguments = {});
    // A predicate that compares one key with one value (the `findAllByAttribute:withValue:` form).
    static KDPredicate comparison(const QString &key, Operator op, const QVariant &value);

    bool isValid() const { return m_root != nullptr; }
    QString errorString() const { return m_error; }
    // The format text it was made from (placeholders left as written), for log lines.
    QString format() const { return m_format; }

    // Every key the predicate names, in order of appearance (duplicates removed).
    QStringList keys() const;
    // A copy whose keys are renamed through `renames` (old name to new name); keys without an entry
    // keep their names. Only key names change; values are never touched.
    KDPredicate predicateByRenamingKeys(const QHash<QString, QString> &renames) const;

    const std::shared_ptr<const Node> &root() const { return m_root; }

private:
    std::shared_ptr<const Node> m_root;
    QString m_format;
    QString m_error;
};
