#pragma once
// Ask the server to send a password reset (POST "/auth/resetPassword", {"email"}). 402 means the
// address is not registered.
#include "network/engine/KDServerOperation.h"

class KDServerRequestResetPassword : public KDServerOperation {
public:
    explicit KDServerRequestResetPassword(const QString &email);
    // Runs on the engine's account queue.
    bool isAccountRequest() const override { return true; }

    QString email() const { return m_email; }

private:
    QString m_email;
};
