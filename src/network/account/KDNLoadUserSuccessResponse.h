#pragma once
// The reply to a user load: the profile from the reply's "userData" object as a network user
// (with the requested id), and the reply's "dataChanged" flag. Immutable.
//
// Read from "userData": "firstName", "lastName"; "height" in metres (number or numeric text) into
// centimetres; "weight" in kilograms; "gender" ("M" is male); "birthday" in milliseconds since 1970
// (a whole number); "avatarUrl"; "unit" (0 metric, 1 imperial) when present — without it the
// user's unit system is marked unknown. A figure or birthday that is missing, of the wrong type or
// out of range (height up to 3 m, weight up to 1000 kg, birthdays from 1900 to 2099) is absent:
// 0, or no birthday.
#include "network/account/KDNetworkUser.h"
#include "network/engine/KDNSuccessResponse.h"

#include <memory>

class KDNLoadUserSuccessResponse : public KDNSuccessResponse {
public:
    static constexpr double kMaximumHeightInMetres = 3.0;
    static constexpr double kMaximumWeightInKg = 1000.0;
    static constexpr qint64 kEarliestBirthday = -2208988800000LL; // 1900-01-01 UTC
    static constexpr qint64 kLatestBirthday = 4102444800000LL;    // 2100-01-01 UTC

    KDNLoadUserSuccessResponse(int httpStatusCode, std::optional<QVariantMap> responseDictionary, quint64 globalId);

    const KDNetworkUser &user() const { return m_user; }
    bool dataChanged() const { return m_dataChanged; }

    // The response, or null when the reply has no "userData" object.
    static std::shared_ptr<KDNLoadUserSuccessResponse> fromReply(int httpStatusCode,
                                                                 const std::optional<QVariantMap> &responseDictionary,
                                                                 quint64 globalId);
    static KDNetworkUser userFromUserData(const QVariantMap &userData, quint64 globalId);

private:
    KDNetworkUser m_user;
    bool m_dataChanged = false;
};
