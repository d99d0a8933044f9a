#pragma once
// The post contents for a fitness event. The event's class gives the post key and the parameters
// (JSON numbers, durations sent in milliseconds as unsigned 32-bit numbers; the badge award's
// texts as strings, each left out when empty):
//   level info        "Fitness.levelInfo": trainingDay, trainingDaysTotal, level, sportTypeId, goal,
//                     repetitions, repetitionsToGo, duration, record
//   session completed "Fitness.sessionCompleted": sportTypeId, repetitions, duration
//   record set        "Fitness.recordSet": sportTypeId, record, duration
//   badge award       "Fitness.badgeAwarded": badgeName, pictureBaseUrl, contentName
//   statistic         "Fitness.statisticsByLevel" / "ByMonth" / "ByYear" / "Overall" by its type:
//                     sportTypeId, repetitions, repetitionsPerDay, duration, record and "level",
//                     "month" or "year" (none overall); another type: the empty key (logged)
//   anything else     the empty key, no parameters
// plus "message" when a user message is given.
#include "network/postcontent/KDNetworkFitnessEvent.h"
#include "network/postcontent/KDServerRequestSocialMediaPostContentBase.h"

class KDServerRequestSocialMediaPostContentForSession : public KDServerRequestSocialMediaPostContentBase {
public:
    KDServerRequestSocialMediaPostContentForSession(int socialCommunityType, const std::optional<QString> &userMessage,
                                                    const KDNetworkFitnessEvent &fitnessEvent);

    struct Post {
        QString postKey;
        QVariantMap parameters;
    };
    static Post postForFitnessEvent(const KDNetworkFitnessEvent &fitnessEvent);

private:
    KDServerRequestSocialMediaPostContentForSession(int socialCommunityType, const std::optional<QString> &userMessage,
                                                    const Post &post);
};
