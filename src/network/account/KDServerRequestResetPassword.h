#pragma once
// Ask the server to send a password reset (POST "/auth/resetPassword", {"email"}). 402 means the
// address is not registered.
#include "network/engine/KDServerOperation.h"

class KDServerRequestResetPassword : public KDServerOperation {
public:
    explicit KDServerRequestResetPassword(const QString &email);

    QString email() const { return m_email; }

private:
    QString m_email;
};
