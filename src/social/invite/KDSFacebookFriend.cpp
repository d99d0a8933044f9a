/*
 * Builds friend values from a Graph friends reply. The reply's JSON object gives a "data" list,
 * and each entry becomes a friend with its picture and the type of its first device. The resulting
 * list can then be ordered for display.
 */
#include "social/invite/KDSFacebookFriend.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

KDSFacebookFriendPicture KDSFacebookFriendPicture::pictureOfDictionary(const QVariantMap &dictionary)
{
    // Missing members read as false and an empty address, because QVariant converts an absent
    // value to its default.
    const QVariantMap data = dictionary.value(QStringLiteral("data")).toMap();
    KDSFacebookFriendPicture picture;
    picture.m_isSilhouette = data.value(QStringLiteral("is_silhouette")).toBool();
    picture.m_profileUrl = data.value(QStringLiteral("url")).toString();
    return picture;
}

std::optional<KDSFacebookFriendDevice> KDSFacebookFriendDevice::devicesOfDictionary(const QVariantMap &friendDictionary)
{
    const QVariantList list = friendDictionary.value(QStringLiteral("devices")).toList();
    // With no array, or an empty one, the friend has no device and so does not count as an iOS
    // user.
    if (list.isEmpty())
        return std::nullopt;
    KDSFacebookFriendDevice device;
    device.m_devices = list.first().toMap();
    const QString os = device.m_devices.value(QStringLiteral("os")).toString();
    // Any other os keeps the type Other, and an iOS device that is neither an iPhone nor an iPad
    // becomes OtherIOS.
    if (os == QLatin1String("Android")) {
        device.m_type = Android;
    } else if (os == QLatin1String("iOS")) {
        const QString hardware = device.m_devices.value(QStringLiteral("hardware")).toString();
        device.m_type = hardware == QLatin1String("iPhone") ? IPhone : hardware == QLatin1String("iPad") ? IPad : OtherIOS;
    }
    return device;
}

KDSFacebookFriend KDSFacebookFriend::facebookFriendOfDictionary(const QVariantMap &dictionary)
{
    KDSFacebookFriend person;
    person.m_identifier = dictionary.value(QStringLiteral("id")).toString();
    person.m_name = dictionary.value(QStringLiteral("name")).toString();
    person.m_firstName = dictionary.value(QStringLiteral("first_name")).toString();
    person.m_lastName = dictionary.value(QStringLiteral("last_name")).toString();
    person.m_picture = KDSFacebookFriendPicture::pictureOfDictionary(dictionary.value(QStringLiteral("picture")).toMap());
    person.m_devices = KDSFacebookFriendDevice::devicesOfDictionary(dictionary);
    return person;
}

std::optional<QList<KDSFacebookFriend>> KDSFacebookFriend::friendsOfGraphReply(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A reply object without a "data" array still yields an empty list, not none.
    QList<KDSFacebookFriend> friends;
    for (const QVariant &entry : document.object().toVariantMap().value(QStringLiteral("data")).toList())
        friends.append(facebookFriendOfDictionary(entry.toMap()));
    return friends;
}

QList<KDSFacebookFriend> KDSFacebookFriend::orderFacebookFriends(const QList<KDSFacebookFriend> &friends)
{
    QList<KDSFacebookFriend> sorted = friends;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KDSFacebookFriend &a, const KDSFacebookFriend &b) { return a.lastName().compare(b.lastName()) < 0; });
    // Example: Young (iOS), Adams (Android) and Brown (no device) sort to Adams, Brown, Young, and
    // the partition then gives Young, Adams, Brown. The name comparison is QString's
    // case-sensitive one.
    std::stable_partition(sorted.begin(), sorted.end(), [](const KDSFacebookFriend &f) { return f.isIOSUser(); });
    return sorted;
}
