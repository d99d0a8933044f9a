#pragma once
// Who hears how the app-requests dialog ended: sent (the "fbconnect" redirect with a result),
// cancelled (the redirect without one, or with an error code), or failed to load. Main thread.
class KDSInviteDialogViewController;

class KDSInviteDialogDelegate {
public:
    virtual ~KDSInviteDialogDelegate() = default;
    virtual void inviteDialogDidFinish(KDSInviteDialogViewController *dialog) = 0;
    virtual void inviteDialogDidCancel(KDSInviteDialogViewController *dialog) = 0;
    virtual void inviteDialogDidFail(KDSInviteDialogViewController *dialog) = 0;
};
