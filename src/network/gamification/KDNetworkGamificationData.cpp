/*
 * Builds a one-line debug text of a gamification resource: type, id, content fields, fulfilled
 * percentage and state values, with "(null)" standing in for absent content or state.
 */
#include "network/gamification/KDNetworkGamificationData.h"

#include <QStringList>

namespace {
const QString kNilText = QStringLiteral("(null)");
}

QString KDNetworkGamificationData::description() const
{
    // Built by concatenation: the texts come from the server and are never read as a format.
    QStringList values;
    if (state) {
        for (const KDNetworkGamificationDataValue &value : state->values)
            values << value.description();
    }
    // The fraction is scaled to percent, so 0.456 gives "45.6"; without a state it reads "0.0".
    const QString percentage = QString::asprintf("%2.1f", state ? double(state->fulfilledPercentage) * 100.0 : 0.0);
    // Fulfilled prints as 1 or 0; without content the group priority prints 0, and a missing state
    // gives "(null)" instead of the parenthesised value list.
    return QLatin1Char('[') + resourceType + QStringLiteral("] (id ") + QString::number(resourceId) + QStringLiteral(") ")
        + (content ? content->title : kNilText) + QStringLiteral(" / ") + percentage + QStringLiteral("% - ")
        + QString::number(state && state->fulfilled ? 1 : 0) + QStringLiteral(" / cat: ")
        + (content ? content->categoryName : kNilText) + QStringLiteral(" / grp: ") + (content ? content->groupType : kNilText)
        + QLatin1Char(' ') + QString::number(content ? content->groupPriority : 0) + QLatin1Char(' ')
        + (content ? content->groupName : kNilText) + QStringLiteral(" / values: ")
        + (state ? QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')') : kNilText);
}
