/*
 * Holds one entity's description and builds, at construction, a map from attribute name to
 * position; relationships are found by a linear scan.
 */
#include "database/store/KDEntityDescription.h"

KDEntityDescription::KDEntityDescription(QString name, QVector<KDAttributeDescription> attributes,
                                         QVector<KDRelationshipDescription> relationships,
                                         QVector<QStringList> indexes)
    : m_name(std::move(name))
    , m_attributes(std::move(attributes))
    , m_relationships(std::move(relationships))
    , m_indexes(std::move(indexes))
{
    // If two attributes share a name, the later insert wins, so indexOfAttribute gives the last
    // position.
    for (int i = 0; i < m_attributes.size(); ++i)
        m_attributeIndex.insert(m_attributes.at(i).name, i);
}

const KDRelationshipDescription *KDEntityDescription::relationship(const QString &name) const
{
    // Returns the first match. The pointer refers into m_relationships and stays valid while this
    // description lives.
    for (const KDRelationshipDescription &relationship : m_relationships) {
        if (relationship.name == name)
            return &relationship;
    }
    return nullptr;
}
