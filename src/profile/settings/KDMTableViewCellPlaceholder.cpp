/*
 * Builds row models; the button factory gives a style 0 (Default) row with only its identifier
 * set.
 */
#include "profile/settings/KDMTableViewCellPlaceholder.h"

KDMTableViewCellPlaceholder::KDMTableViewCellPlaceholder(int style, const QString &identifier)
    : m_identifier(identifier), m_style(style)
{
}

KDMTableViewCellPlaceholder::Ptr KDMTableViewCellPlaceholder::buttonCellPlaceholderWithIdentifier(const QString &identifier)
{
    return std::make_shared<KDMTableViewCellPlaceholder>(0, identifier);
}
