/*
 * Sends the address as a one-member body and keeps it so callers can read which address the reset
 * was for.
 */
#include "network/account/KDServerRequestResetPassword.h"

KDServerRequestResetPassword::KDServerRequestResetPassword(const QString &email)
    : KDServerOperation(QStringLiteral("/auth/resetPassword"), QStringLiteral("POST"),
                        QVariantMap{{QStringLiteral("email"), email}})
    , m_email(email)
{
    setMaximumReplyBytes(kAccountReplyBytes);
}
