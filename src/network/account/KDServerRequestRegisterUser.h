#pragma once
// Register a new account (POST "/auth/register"). Body: "accessToken" and "tokenType" for a
// social-network sign-up, "email", "password", and "userData" with the profile (see
// `userDataDictionary`). Members without a value are left out. 460 means the e-mail address is
// already registered. A 2xx reply without a positive integer "userId" is a failure.
#include "network/engine/KDServerOperation.h"

#include <QDateTime>

class KDServerRequestRegisterUser : public KDServerOperation {
public:
    KDServerRequestRegisterUser(const QString &email, const QString &password, const QString &firstName,
                                const QString &lastName, double heightInM, double weightInKg, bool isMetric,
                                bool genderIsMale, const QDateTime &birthday, const QString &accessToken);
    // Runs on the engine's account queue.
    bool isAccountRequest() const override { return true; }

    // "firstName", "lastName", "height" (metres, "%.2f"), "weight" (kg, "%.2f"), "gender" ("M"/"F"),
    // "birthday" (whole seconds times 1000, only when given; or "0" with `birthdayAlways`),
    // "unit" ("0" metric, "1" imperial), "countryCode" (when the locale has one) and, with
    // `withLocale`, "locale" (the first preferred language).
    static QVariantMap userDataDictionary(const QString &firstName, const QString &lastName, double heightInM,
                                          double weightInKg, bool isMetric, bool genderIsMale, const QDateTime &birthday,
                                          bool birthdayAlways, bool withLocale);

    std::shared_ptr<KDNSuccessResponse> successResponseForHTTPStatusCode(
        int httpStatusCode, const std::optional<QVariantMap> &responseDictionary) const override;
};
