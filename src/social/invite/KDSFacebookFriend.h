#pragma once
// A Facebook friend as the Graph friends list gives it: ids and names, the picture and the first
// listed device. Plain values; any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class KDSFacebookFriendPicture {
public:
    // From a friend's "picture" member ({"data": {"is_silhouette", "url"}}).
    static KDSFacebookFriendPicture pictureOfDictionary(const QVariantMap &dictionary);

    bool isSilhouette() const { return m_isSilhouette; }
    void setIsSilhouette(bool silhouette) { m_isSilhouette = silhouette; }
    QString profileUrl() const { return m_profileUrl; }
    void setProfileUrl(const QString &url) { m_profileUrl = url; }

private:
    bool m_isSilhouette = false;
    QString m_profileUrl;
};

class KDSFacebookFriendDevice {
public:
    enum Type { Other = 0, Android = 1, IPhone = 2, IPad = 4, OtherIOS = 8 };

    // From a friend's "devices" array: its first element only; none when there is none.
    static std::optional<KDSFacebookFriendDevice> devicesOfDictionary(const QVariantMap &friendDictionary);

    QVariantMap devices() const { return m_devices; }
    int type() const { return m_type; }
    bool isIOSUser() const { return (m_type & (IPhone | IPad | OtherIOS)) != 0; }
    bool isAndroidUser() const { return (m_type & Android) != 0; }

private:
    QVariantMap m_devices;
    int m_type = Other;
};

class KDSFacebookFriend {
public:
    // From one element of the reply's "data" array.
    static KDSFacebookFriend facebookFriendOfDictionary(const QVariantMap &dictionary);
    // The friends of a Graph friends reply; none when the reply is not a JSON object.
    static std::optional<QList<KDSFacebookFriend>> friendsOfGraphReply(const QByteArray &reply);
    // Sorted by last name, then the iOS users taken out and put first, each group keeping its order.
    static QList<KDSFacebookFriend> orderFacebookFriends(const QList<KDSFacebookFriend> &friends);

    KDSFacebookFriendPicture picture() const { return m_picture; }
    QString firstName() const { return m_firstName; }
    QString name() const { return m_name; }
    QString lastName() const { return m_lastName; }
    std::optional<KDSFacebookFriendDevice> devices() const { return m_devices; }
    QString identifier() const { return m_identifier; }
    bool isIOSUser() const { return m_devices && m_devices->isIOSUser(); }

    bool operator==(const KDSFacebookFriend &other) const { return m_identifier == other.m_identifier; }

private:
    KDSFacebookFriendPicture m_picture;
    QString m_firstName;
    QString m_name;
    QString m_lastName;
    std::optional<KDSFacebookFriendDevice> m_devices;
    QString m_identifier;
};
