#pragma once
// The description of one stored entity: its name (also the table name), its stored attributes (one
// column each, in a fixed order) and the relationships it answers through another entity's key
// column. Descriptions are immutable values built once by KDStoreSchema; they may be read from any
// thread. Nothing here fails.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// How an attribute is kept. Every kind is stored in one of SQLite's storage classes: INTEGER for the
// integer kinds, booleans, dates (milliseconds since 1970 UTC) and object keys; REAL for the
// floating-point kinds; TEXT for strings.
enum class KDAttributeType {
    String,
    Date,
    Integer16,
    Integer32,
    Integer64,
    UnsignedInteger64,
    Float,
    Double,
    Boolean,
    // A to-one relationship kept in this entity: the row key of an object of `targetEntity`.
    ObjectKey,
};

struct KDAttributeDescription {
    QString name;
    KDAttributeType type = KDAttributeType::String;
    // For ObjectKey attributes: the entity the key points to, and the inverse relationship's name.
    QString targetEntity;
    QString inverseName;
};

// A relationship that this entity does not store itself: the target entity keeps an ObjectKey
// attribute (`inverseName`) that points back here. To-one or to-many.
struct KDRelationshipDescription {
    QString name;
    QString targetEntity;
    QString inverseName;
    bool toMany = false;
};

class KDEntityDescription {
public:
    KDEntityDescription() = default;
    KDEntityDescription(QString name, QVector<KDAttributeDescription> attributes,
                        QVector<KDRelationshipDescription> relationships = {},
                        QVector<QStringList> indexes = {});

    const QString &name() const { return m_name; }
    // Position of the entity in its schema (set by the schema).
    int index() const { return m_index; }
    const QVector<KDAttributeDescription> &attributes() const { return m_attributes; }
    const QVector<KDRelationshipDescription> &relationships() const { return m_relationships; }
    // Column lists of the secondary indexes the table carries.
    const QVector<QStringList> &indexes() const { return m_indexes; }

    // -1 when the entity has no stored attribute of that name.
    int indexOfAttribute(const QString &name) const { return m_attributeIndex.value(name, -1); }
    bool hasAttribute(const QString &name) const { return m_attributeIndex.contains(name); }
    const KDAttributeDescription &attribute(int index) const { return m_attributes.at(index); }
    const KDRelationshipDescription *relationship(const QString &name) const;
    int attributeCount() const { return int(m_attributes.size()); }

private:
    friend class KDStoreSchema;
    QString m_name;
    int m_index = -1;
    QVector<KDAttributeDescription> m_attributes;
    QVector<KDRelationshipDescription> m_relationships;
    QVector<QStringList> m_indexes;
    QHash<QString, int> m_attributeIndex;
};
