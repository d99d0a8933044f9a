#pragma once
// End the server session (POST "/auth/logout", no body). When the request has ended, whatever the
// outcome, the engine's session cookies are cleared.
#include "network/engine/KDServerOperation.h"

class KDServerRequestLogout : public KDServerOperation {
public:
    KDServerRequestLogout();
    // Runs on the engine's account queue.
    bool isAccountRequest() const override { return true; }

protected:
    void requestDidEnd(KDNetworkEngine &engine) override;
};
