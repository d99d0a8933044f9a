#pragma once
// A user as it travels to and from the server: a plain, copyable value. The password is held in
// memory only and never appears in `description()`.
#include "network/engine/KDNetworkObject.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

class KDNetworkUser : public KDNetworkObject {
public:
    KDNetworkUser() = default;
    KDNetworkUser(const KDNetworkUser &) = default;
    KDNetworkUser &operator=(const KDNetworkUser &) = default;

    quint64 globalId = 0;           // the server's user id; 0 before login or registration
    QString facebookAccessToken;    // social-network access token; empty for an e-mail account
    QString firstname;
    QString lastname;
    QDateTime birthday;             // invalid when unknown
    QString email;
    QString password;               // memory only
    QString imageURLString;         // avatar URL
    float heightInCm = 0.0f;
    float weightInKg = 0.0f;
    bool genderIsMale = false;
    bool usesMetricSystem = false;
    // False when the user came from a reply that did not say the unit system; `usesMetricSystem`
    // then means nothing and mergers keep the stored setting.
    bool unitSystemKnown = true;
    int userId = 0;                 // nothing in the system sets it

    bool isFacebookUser() const { return !facebookAccessToken.isEmpty(); }
    // Names, id and profile figures; never the password or token.
    QString description() const;
};

Q_DECLARE_METATYPE(KDNetworkUser)
