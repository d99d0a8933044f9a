/*
 * Turns a fitness event into a post key and parameters and hands them to the shared post request.
 * The public constructor delegates to the private one, so postForFitnessEvent reads the event
 * once, before the base class is built; postForFitnessEvent can also be called on its own. Numbers
 * go out as quint32 variants, and durations are converted from seconds to milliseconds.
 */
#include "network/postcontent/KDServerRequestSocialMediaPostContentForSession.h"

#include "network/postcontent/KDNetworkBadgeAward.h"
#include "network/postcontent/KDNetworkFitnessStatistic.h"
#include "network/postcontent/KDNetworkLevelInfo.h"
#include "network/postcontent/KDNetworkRecordSet.h"
#include "network/postcontent/KDNetworkSessionCompleted.h"
#include "platform/ConsoleLog.h"

namespace {
// fromValue keeps the unsigned 32-bit type in the variant instead of converting it to another
// number type.
QVariant number(quint32 value)
{
    return QVariant::fromValue<quint32>(value);
}

// Seconds in milliseconds, computed as an unsigned 32-bit number.
QVariant milliseconds(quint32 seconds)
{
    // For example, 90 s gives 90000. The multiplication is unsigned, so past 4294967 s it wraps
    // modulo 2^32 instead of overflowing.
    return number(quint32(seconds * 1000u));
}

void insertText(QVariantMap &parameters, const QString &key, const QString &text)
{
    // Empty texts are left out rather than sent as empty strings.
    if (!text.isEmpty())
        parameters.insert(key, text);
}
}

KDServerRequestSocialMediaPostContentForSession::KDServerRequestSocialMediaPostContentForSession(
    int socialCommunityType, const std::optional<QString> &userMessage, const KDNetworkFitnessEvent &fitnessEvent)
    : KDServerRequestSocialMediaPostContentForSession(socialCommunityType, userMessage, postForFitnessEvent(fitnessEvent))
{
}

KDServerRequestSocialMediaPostContentForSession::KDServerRequestSocialMediaPostContentForSession(
    int socialCommunityType, const std::optional<QString> &userMessage, const Post &post)
    : KDServerRequestSocialMediaPostContentBase(socialCommunityType, userMessage, post.postKey, post.parameters)
{
}

KDServerRequestSocialMediaPostContentForSession::Post KDServerRequestSocialMediaPostContentForSession::postForFitnessEvent(
    const KDNetworkFitnessEvent &fitnessEvent)
{
    // Starts with an empty key and no parameters, which is exactly what an event of no known class
    // sends.
    Post post;
    QVariantMap &p = post.parameters;
    // The casts are tried in this order and the first match wins. An object of a class derived
    // from one of these event classes therefore gets that class's post.
    if (const auto *level = dynamic_cast<const KDNetworkLevelInfo *>(&fitnessEvent)) {
        post.postKey = QStringLiteral("Fitness.levelInfo");
        p.insert(QStringLiteral("trainingDay"), number(level->trainingsDay));
        p.insert(QStringLiteral("trainingDaysTotal"), number(level->trainingsDaysTotal));
        p.insert(QStringLiteral("level"), number(level->level));
        p.insert(QStringLiteral("sportTypeId"), number(level->sportTypeId));
        p.insert(QStringLiteral("goal"), number(level->goal));
        p.insert(QStringLiteral("repetitions"), number(level->repetitions));
        p.insert(QStringLiteral("repetitionsToGo"), number(level->repetitionsToGo));
        // Only the duration is converted to milliseconds; the other fields are sent as stored.
        p.insert(QStringLiteral("duration"), milliseconds(level->duration));
        p.insert(QStringLiteral("record"), number(level->record));
    } else if (const auto *session = dynamic_cast<const KDNetworkSessionCompleted *>(&fitnessEvent)) {
        post.postKey = QStringLiteral("Fitness.sessionCompleted");
        p.insert(QStringLiteral("sportTypeId"), number(session->sportTypeId));
        p.insert(QStringLiteral("repetitions"), number(session->repetitions));
        p.insert(QStringLiteral("duration"), milliseconds(session->duration));
    } else if (const auto *record = dynamic_cast<const KDNetworkRecordSet *>(&fitnessEvent)) {
        post.postKey = QStringLiteral("Fitness.recordSet");
        p.insert(QStringLiteral("sportTypeId"), number(record->sportTypeId));
        p.insert(QStringLiteral("record"), number(record->record));
        p.insert(QStringLiteral("duration"), milliseconds(record->duration));
    } else if (const auto *badge = dynamic_cast<const KDNetworkBadgeAward *>(&fitnessEvent)) {
        post.postKey = QStringLiteral("Fitness.badgeAwarded");
        // Badge texts go as strings, not numbers, and each one goes only when it is not empty. An
        // award with all three texts empty sends just the key.
        insertText(p, QStringLiteral("badgeName"), badge->badgeName);
        insertText(p, QStringLiteral("pictureBaseUrl"), badge->pictureBaseUrl);
        insertText(p, QStringLiteral("contentName"), badge->contentName);
    } else if (const auto *statistic = dynamic_cast<const KDNetworkFitnessStatistic *>(&fitnessEvent)) {
        // The type picks the key and the one period field. The common fields below are added in
        // every case.
        switch (statistic->fitnessType) {
        case KDNetworkFitnessStatistic::ByLevel:
            post.postKey = QStringLiteral("Fitness.statisticsByLevel");
            p.insert(QStringLiteral("level"), number(statistic->level));
            break;
        case KDNetworkFitnessStatistic::ByMonth:
            post.postKey = QStringLiteral("Fitness.statisticsByMonth");
            p.insert(QStringLiteral("month"), number(statistic->month));
            break;
        case KDNetworkFitnessStatistic::ByYear:
            post.postKey = QStringLiteral("Fitness.statisticsByYear");
            p.insert(QStringLiteral("year"), number(statistic->year));
            break;
        case KDNetworkFitnessStatistic::Overall:
            post.postKey = QStringLiteral("Fitness.statisticsOverall");
            break;
        // An unknown type is logged but not rejected. The key stays empty while the five common
        // fields are still sent.
        default:
            ConsoleLog::log(QStringLiteral("Unsuppported fitness statistics type %1").arg(statistic->fitnessType));
            break;
        }
        p.insert(QStringLiteral("sportTypeId"), number(statistic->sportTypeId));
        p.insert(QStringLiteral("repetitions"), number(statistic->repetitions));
        p.insert(QStringLiteral("repetitionsPerDay"), number(statistic->repetitionsPerDay));
        p.insert(QStringLiteral("duration"), milliseconds(statistic->duration));
        p.insert(QStringLiteral("record"), number(statistic->record));
    }
    return post;
}
