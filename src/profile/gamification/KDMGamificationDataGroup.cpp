/*
 * Builds a debug text from the group's sort order and whether its type is a real group.
 */
#include "profile/gamification/KDMGamificationDataGroup.h"

QString KDMGamificationDataGroup::description() const
{
    return QStringLiteral("KDMGamificationDataGroup (%1): %2")
        .arg(m_sortOrder)
        .arg(m_groupType != 0 ? QStringLiteral("Group") : QStringLiteral("No Group"));
}
