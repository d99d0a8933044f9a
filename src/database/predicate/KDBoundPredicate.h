#pragma once
// A predicate bound to one entity: every key resolved to an attribute of the entity and every value
// converted to the attribute's stored form. A bound predicate gives the SQL condition (attribute
// names quoted, values as `?` placeholders with a separate list of bound values) and evaluates the
// same condition in memory over a row of stored values, with the same answer.
//
// Rules shared by both forms: `key == nil` / `key != nil` test for NULL; a NULL attribute equals
// no value and differs from every value; ordering comparisons with NULL are false; `.length` of a
// NULL text is 0.
//
// Immutable after `bind`; safe to share between threads.
#include "database/predicate/KDPredicate.h"
#include "database/store/KDDatabaseError.h"
#include "database/store/KDEntityDescription.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class KDBoundPredicate {
public:
    // Binds the predicate to the entity into `bound`. Fails (InvalidPredicate, `bound` empty) for
    // an invalid predicate, a key the entity lacks, or ".length" of an attribute that is no text;
    // nothing else here fails.
    static KDDatabaseError bind(const KDPredicate &predicate, const KDEntityDescription &entity,
                                std::optional<KDBoundPredicate> *bound);

    // The SQL condition; appends the values for its `?` placeholders, in order, to `bindValues`.
    QString sql(QVariantList *bindValues) const;
    // Evaluates the condition over a row of stored values (one per attribute of the entity).
    bool evaluate(const std::vector<QVariant> &row) const;

    // The same over a row of which only some values are known (`known[i]` non-zero): False or True
    // when the known values decide, Unknown when the answer depends on the others.
    enum class Truth { False, True, Unknown };
    Truth evaluateKnown(const std::vector<QVariant> &row, const std::vector<char> &known) const;

    // The attributes the condition reads, each once.
    std::vector<int> attributes() const;
    // The equality tests (`attribute == value`, value in stored form, invalid for nil) that every
    // matching row passes: the condition itself or the terms it joins with AND.
    struct Equality {
        int attribute = -1;
        QVariant value;
    };
    std::vector<Equality> requiredEqualities() const;

private:
    struct Term {
        enum class Kind { And, Or, Comparison };
        Kind kind = Kind::Comparison;
        std::vector<Term> children;
        int attribute = -1;
        QString column;
        bool length = false;
        KDPredicate::Operator op = KDPredicate::Operator::Equal;
        QVariant value; // stored form; invalid for nil
    };

    static bool bindNode(const KDPredicate::Node &node, const KDEntityDescription &entity, Term *term, QString *error);
    static void sqlOf(const Term &term, QString *out, QVariantList *bindValues);
    static bool evaluateTerm(const Term &term, const std::vector<QVariant> &row);
    static bool compareTerm(const Term &term, const QVariant &stored);
    static Truth evaluateKnownTerm(const Term &term, const std::vector<QVariant> &row, const std::vector<char> &known);
    static void collectAttributes(const Term &term, std::vector<int> *attributes);

    Term m_root;
};
