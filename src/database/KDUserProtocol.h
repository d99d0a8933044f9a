#pragma once
// The fields of a user, as the stored user and the server's user model both carry them. Strings and
// dates may be nil (null QString, invalid QDateTime). Implementations say on which thread they may
// be used, and which members they do not support.
#include <QDateTime>
#include <QString>

class KDUserProtocol {
public:
    virtual ~KDUserProtocol() = default;

    // The server's user id; 0 for a user without server account.
    virtual quint64 globalId() const = 0;
    virtual void setGlobalId(quint64 globalId) = 0;
    virtual bool isLocal() const = 0;
    virtual void setIsLocal(bool isLocal) = 0;
    virtual QString email() const = 0;
    virtual void setEmail(const QString &email) = 0;
    virtual QString password() const = 0;
    virtual void setPassword(const QString &password) = 0;
    virtual QString firstname() const = 0;
    virtual void setFirstname(const QString &firstname) = 0;
    virtual QString lastname() const = 0;
    virtual void setLastname(const QString &lastname) = 0;
    virtual QDateTime birthday() const = 0;
    virtual void setBirthday(const QDateTime &birthday) = 0;
    virtual float weightInKg() const = 0;
    virtual void setWeightInKg(float weightInKg) = 0;
    virtual float heightInCm() const = 0;
    virtual void setHeightInCm(float heightInCm) = 0;
    virtual bool genderIsMale() const = 0;
    virtual void setGenderIsMale(bool genderIsMale) = 0;
    virtual bool usesMetricSystem() const = 0;
    virtual void setUsesMetricSystem(bool usesMetricSystem) = 0;
    virtual QString facebookAccessToken() const = 0;
    virtual void setFacebookAccessToken(const QString &facebookAccessToken) = 0;
    virtual bool isFacebookUser() const = 0;
    virtual void setIsFacebookUser(bool isFacebookUser) = 0;
    virtual QString imageURLString() const = 0;
    virtual void setImageURLString(const QString &imageURLString) = 0;
    virtual int userId() const = 0;
    virtual void setUserId(int userId) = 0;
};
