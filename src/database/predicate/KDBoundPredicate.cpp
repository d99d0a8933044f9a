/*
 * Binds a parsed KDPredicate to one entity as a tree of Terms, each comparison resolved to an
 * attribute index and column with the key moved to the left and its value converted by
 * KDStoreValue::toComparable. The bound tree serves three uses: sql() renders a WHERE fragment
 * with ? placeholders and fills the bind list in the same order, evaluate() tests an in-memory row
 * indexed by attribute, and evaluateKnown() does the same with three-valued logic when only some
 * attributes are loaded. attributes() and requiredEqualities() report which attributes a predicate
 * reads and which equalities every match must meet. The nil rules in the SQL and in-memory paths
 * agree, so both select the same rows.
 */
#include "database/predicate/KDBoundPredicate.h"

#include "database/store/KDStoreValue.h"

#include <algorithm>
#include <functional>

namespace {

using Operator = KDPredicate::Operator;

// Used when the key is on the right: "5 < age" is bound as "age > 5". Equal and NotEqual are
// symmetric and pass through unchanged.
Operator mirrored(Operator op)
{
    switch (op) {
    case Operator::Less: return Operator::Greater;
    case Operator::LessOrEqual: return Operator::GreaterOrEqual;
    case Operator::Greater: return Operator::Less;
    case Operator::GreaterOrEqual: return Operator::LessOrEqual;
    default: return op;
    }
}

// Quotes a name as an SQL identifier by doubling any embedded quote: a"b becomes "a""b".
QString quotedColumn(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// The output is reset first, so a failed bind always leaves it empty. An invalid predicate with no
// message is reported as "no predicate"; otherwise the reason comes from the predicate or from the
// first node that fails to bind.
KDDatabaseError KDBoundPredicate::bind(const KDPredicate &predicate, const KDEntityDescription &entity,
                                       std::optional<KDBoundPredicate> *bound)
{
    bound->reset();
    QString reason;
    if (!predicate.isValid()) {
        reason = predicate.errorString().isEmpty() ? QStringLiteral("no predicate") : predicate.errorString();
    } else {
        KDBoundPredicate result;
        if (bindNode(*predicate.root(), entity, &result.m_root, &reason)) {
            *bound = std::move(result);
            return KDDatabaseError();
        }
    }
    return KDDatabaseError(KDDatabaseError::InvalidPredicate, reason);
}

// Binds recursively: And and Or copy their kind and bind each child, and the first failing child
// aborts the whole bind, whose partial tree bind() then discards.
bool KDBoundPredicate::bindNode(const KDPredicate::Node &node, const KDEntityDescription &entity, Term *term,
                                QString *error)
{
    using NodeKind = KDPredicate::Node::Kind;
    if (node.kind != NodeKind::Comparison) {
        term->kind = node.kind == NodeKind::And ? Term::Kind::And : Term::Kind::Or;
        for (const auto &child : node.children) {
            Term childTerm;
            if (!bindNode(*child, entity, &childTerm, error))
                return false;
            term->children.push_back(std::move(childTerm));
        }
        return true;
    }
    // When the left operand is not a key, the right operand is taken as the key and the operator
    // is mirrored below.
    const bool keyOnLeft = node.left.isKey;
    const KDPredicate::Operand &key = keyOnLeft ? node.left : node.right;
    const KDPredicate::Operand &value = keyOnLeft ? node.right : node.left;
    const int attribute = entity.indexOfAttribute(key.key);
    if (attribute < 0) {
        *error = QStringLiteral("the entity %1 has no attribute \"%2\"").arg(entity.name(), key.key);
        return false;
    }
    const KDAttributeDescription &description = entity.attribute(attribute);
    // ".length" is accepted only on String attributes, since only text has a length here.
    if (key.length && description.type != KDAttributeType::String) {
        *error = QStringLiteral("\"%1.length\": %1 is no text").arg(key.key);
        return false;
    }
    term->kind = Term::Kind::Comparison;
    term->attribute = attribute;
    term->column = description.name;
    term->length = key.length;
    term->op = keyOnLeft ? node.op : mirrored(node.op);
    if (key.length) {
        // A length is a number: compare with the value as a number when it reads as one.
        term->value = KDStoreValue::toComparable(KDAttributeType::Integer64, value.value);
    } else {
        term->value = KDStoreValue::toComparable(description.type, value.value);
    }
    return true;
}

QString KDBoundPredicate::sql(QVariantList *bindValues) const
{
    QString out;
    sqlOf(m_root, &out, bindValues);
    return out;
}

void KDBoundPredicate::sqlOf(const Term &term, QString *out, QVariantList *bindValues)
{
    if (term.kind != Term::Kind::Comparison) {
        out->append(QLatin1Char('('));
        for (size_t i = 0; i < term.children.size(); ++i) {
            if (i > 0)
                out->append(term.kind == Term::Kind::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
            sqlOf(term.children[i], out, bindValues);
        }
        out->append(QLatin1Char(')'));
        return;
    }
    // COALESCE makes the length of a nil text 0, never NULL, which is why the nil branch below
    // treats a length as never nil.
    const QString column = term.length ? QStringLiteral("COALESCE(LENGTH(%1),0)").arg(quotedColumn(term.column))
                                       : quotedColumn(term.column);
    // Ordering operators against nil match no row, so they render as the constant false "0".
    if (!term.value.isValid()) {
        // Comparison with nil. A length is never nil.
        switch (term.op) {
        case Operator::Equal:
            out->append(term.length ? QStringLiteral("0") : column + QLatin1String(" IS NULL"));
            break;
        case Operator::NotEqual:
            out->append(term.length ? QStringLiteral("1") : column + QLatin1String(" IS NOT NULL"));
            break;
        default:
            out->append(QStringLiteral("0"));
            break;
        }
        return;
    }
    const char *op = "=";
    switch (term.op) {
    case Operator::Equal: op = " = ?"; break;
    // IS NOT rather than != so that a NULL column counts as different from a value; != would yield
    // NULL and drop the row. compareTerm gives the same answer for a nil stored value.
    case Operator::NotEqual: op = " IS NOT ?"; break;
    case Operator::Less: op = " < ?"; break;
    case Operator::LessOrEqual: op = " <= ?"; break;
    case Operator::Greater: op = " > ?"; break;
    case Operator::GreaterOrEqual: op = " >= ?"; break;
    }
    // Each placeholder gets its bind value at the moment it is written, so the left-to-right walk
    // keeps bindValues in placeholder order. For example, a == 1 AND (b < 2 OR c == nil) renders
    // as (("a" = ?) AND (("b" < ?) OR "c" IS NULL)) with bind values [1, 2].
    out->append(QLatin1Char('(') + column + QLatin1String(op) + QLatin1Char(')'));
    bindValues->append(term.value);
}

bool KDBoundPredicate::evaluate(const std::vector<QVariant> &row) const
{
    return evaluateTerm(m_root, row);
}

// And and Or stop at the first deciding child; an empty And is true and an empty Or is false. A
// row shorter than the attribute index reads that attribute as nil.
bool KDBoundPredicate::evaluateTerm(const Term &term, const std::vector<QVariant> &row)
{
    switch (term.kind) {
    case Term::Kind::And:
        for (const Term &child : term.children) {
            if (!evaluateTerm(child, row))
                return false;
        }
        return true;
    case Term::Kind::Or:
        for (const Term &child : term.children) {
            if (evaluateTerm(child, row))
                return true;
        }
        return false;
    case Term::Kind::Comparison:
        break;
    }
    return compareTerm(term, term.attribute < int(row.size()) ? row[size_t(term.attribute)] : QVariant());
}

// The in-memory counterpart of sqlOf: a length compares the stored value's length, nil is matched
// only by Equal and NotEqual, and a nil stored value against a real value satisfies only NotEqual.
bool KDBoundPredicate::compareTerm(const Term &term, const QVariant &stored)
{
    const QVariant left = term.length ? QVariant(KDStoreValue::length(stored)) : stored;
    const bool leftIsNull = !left.isValid();
    if (!term.value.isValid()) {
        if (term.op == Operator::Equal)
            return leftIsNull;
        if (term.op == Operator::NotEqual)
            return !leftIsNull;
        return false;
    }
    if (leftIsNull)
        return term.op == Operator::NotEqual;
    const int c = KDStoreValue::compare(left, term.value);
    switch (term.op) {
    case Operator::Equal: return c == 0;
    case Operator::NotEqual: return c != 0;
    case Operator::Less: return c < 0;
    case Operator::LessOrEqual: return c <= 0;
    case Operator::Greater: return c > 0;
    case Operator::GreaterOrEqual: return c >= 0;
    }
    return false;
}

// known[i] nonzero means row[i] holds the loaded value. For example, with a loaded as 3 and b not
// loaded, a == 1 AND b == 2 is False, while a == 3 AND b == 2 is Unknown.
KDBoundPredicate::Truth KDBoundPredicate::evaluateKnown(const std::vector<QVariant> &row, const std::vector<char> &known) const
{
    return evaluateKnownTerm(m_root, row, known);
}

KDBoundPredicate::Truth KDBoundPredicate::evaluateKnownTerm(const Term &term, const std::vector<QVariant> &row,
                                                           const std::vector<char> &known)
{
    switch (term.kind) {
    case Term::Kind::And:
    case Term::Kind::Or: {
        // AND: one false decides; OR: one true decides. Otherwise unknown if any term is.
        const Truth decisive = term.kind == Term::Kind::And ? Truth::False : Truth::True;
        bool unknown = false;
        for (const Term &child : term.children) {
            const Truth truth = evaluateKnownTerm(child, row, known);
            if (truth == decisive)
                return decisive;
            unknown = unknown || truth == Truth::Unknown;
        }
        if (unknown)
            return Truth::Unknown;
        // Reached only when no child decided and none was unknown: And is True and Or is False,
        // which also covers an empty group.
        return decisive == Truth::False ? Truth::True : Truth::False;
    }
    case Term::Kind::Comparison:
        break;
    }
    const size_t attribute = size_t(term.attribute);
    if (attribute >= known.size() || !known[attribute])
        return Truth::Unknown;
    return compareTerm(term, attribute < row.size() ? row[attribute] : QVariant()) ? Truth::True : Truth::False;
}

// Each attribute index is added once, in the order it first appears in the tree.
void KDBoundPredicate::collectAttributes(const Term &term, std::vector<int> *attributes)
{
    if (term.kind != Term::Kind::Comparison) {
        for (const Term &child : term.children)
            collectAttributes(child, attributes);
        return;
    }
    if (std::find(attributes->begin(), attributes->end(), term.attribute) == attributes->end())
        attributes->push_back(term.attribute);
}

std::vector<int> KDBoundPredicate::attributes() const
{
    std::vector<int> attributes;
    collectAttributes(m_root, &attributes);
    return attributes;
}

// Descends only through And nodes, since an equality under an Or need not hold for every match: a
// == 1 AND (b == 2 OR c == 3) gives only (a, 1). Length comparisons are skipped because they
// constrain the length, not the value, and an equality with nil is reported with an invalid value.
std::vector<KDBoundPredicate::Equality> KDBoundPredicate::requiredEqualities() const
{
    std::vector<Equality> equalities;
    std::function<void(const Term &)> consider = [&](const Term &term) {
        if (term.kind == Term::Kind::And) {
            for (const Term &child : term.children)
                consider(child);
        } else if (term.kind == Term::Kind::Comparison && term.op == Operator::Equal && !term.length) {
            equalities.push_back({term.attribute, term.value});
        }
    };
    consider(m_root);
    return equalities;
}
