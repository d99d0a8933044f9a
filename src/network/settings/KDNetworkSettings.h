#pragma once
// The application settings that the server sends: whether the rating prompt may be shown and
// whether the cross-promotion screen is on. A plain, copyable value.
class KDNetworkSettings {
public:
    bool showRateDialog = true;
    bool enableCrossPromoScreen = false;
};
