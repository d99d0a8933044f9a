#pragma once
// What an achievement item is (the "content" object of a synchronisation reply): names, the
// application it belongs to, its group, its texts ("translations") and the base URLs of its
// pictures per state ("stateAssetBaseUrls"). A plain, copyable value; texts are empty when the
// reply did not give them.
#include <QString>

class KDNetworkGamificationDataContent {
public:
    QString contentName;
    QString categoryName;
    QString appPlatform;
    QString appBranch;
    QString appFeatureSet;
    QString subscriptionType;
    int sortOrder = 0;
    QString groupType;   // "stack", "milestone" or another word
    QString groupName;
    int groupPriority = 0;
    QString title;                   // "translations"."title"
    QString descriptionFulfilled;    // "translations"."fulfilledDescription"
    QString descriptionNonFulfilled; // "translations"."nonFulfilledDescription"
    QString imageBaseUrlAwarded;     // "stateAssetBaseUrls"."awarded"
    QString imageBaseUrlVisible;     // ... "visible"
    QString imageBaseUrlSecret;      // ... "secret"
    QString imageBaseUrlHidden;      // ... "hidden"
};
