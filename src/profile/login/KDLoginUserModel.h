/*
 * Holds one account as eleven independent fields. Each has a getter that returns the value and a
 * setter that stores its argument as given. No setter checks or converts anything, so nothing ties
 * one field to another.
 */
#pragma once
// A plain account value of the library (never stored or sent): id -1, no texts, no birthday, not a
// social-network user, gender 0, metric, weight and height -1 until set. Any thread.
#include <QDateTime>
#include <QString>

class KDLoginUserModel {
public:
    qint64 globalID() const { return m_globalID; }
    void setGlobalID(qint64 globalID) { m_globalID = globalID; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    QString email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    QDateTime birthday() const { return m_birthday; }
    void setBirthday(const QDateTime &birthday) { m_birthday = birthday; }
    bool isFacebookUser() const { return m_isFacebookUser; }
    void setIsFacebookUser(bool isFacebookUser) { m_isFacebookUser = isFacebookUser; }
    int gender() const { return m_gender; }
    void setGender(int gender) { m_gender = gender; }
    bool isMetric() const { return m_isMetric; }
    void setIsMetric(bool isMetric) { m_isMetric = isMetric; }
    float weight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }
    float height() const { return m_height; }
    void setHeight(float height) { m_height = height; }

private:
    // -1 marks an id not yet given. setGlobalID stores any value, -1 included, so an id can also
    // be set back to the marker.
    qint64 m_globalID = -1;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_password;
    // Default-constructed, so the birthday is an invalid QDateTime (isValid() is false) until
    // setBirthday stores one.
    QDateTime m_birthday;
    bool m_isFacebookUser = false;
    int m_gender = 0;
    bool m_isMetric = true;
    // Weight and height are kept exactly as set, and -1.0f is their unset marker. Changing
    // isMetric does not rescale them.
    float m_weight = -1.0f;
    float m_height = -1.0f;
};
