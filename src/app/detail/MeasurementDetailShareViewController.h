#pragma once
// The share bar of the measurement detail screen: "SHARE IT" and four buttons, Facebook, Twitter,
// mail and Google+. Facebook and Twitter posts are written by the maker's server from the
// measurement's facts (`socialMediaHRSummary`, made fresh for every share) and posted through the
// social library; the mail is an HTML text composed here; Google+ only records the press. A channel
// whose share went through shows its button selected, and pressing it again does nothing for as
// long as the screen lives. A share that fails leaves the button unselected, to be tried again, and
// says so in an alert ("Sharing Failed", with the reason when there is one), unless the social
// library has told the user already (a refused login shows its own account alert).
//
// Main thread only; answers of the server, the social library and the mail composer that arrive
// after the screen is gone are dropped (bound to its lifetime). The screen holds the measurement and
// the user strongly; the detail screen owns the screen.
#include "common/ZTKActivityIndicator.h"
#include "database/KDDatabaseHeartRateMeasurement.h"
#include "database/KDDatabaseUser.h"
#include "network/postcontent/KDNHeartRateMeasurementSocialMedia.h"
#include "platform/LifetimeGuard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "social/mail/MailComposeViewController.h"

#include <QImage>
#include <QPointer>

class MeasurementDetailShareViewController : public ViewController, public MailComposeViewControllerDelegate {
    Q_OBJECT
public:
    static const QString kStoryboardIdentifier;    // "MeasurementDetailShareViewController"
    static const QString kTitleFontName;           // "ChaletComprime-CologneSixty"
    static const QString kPreviewImageName;        // "fb-preview-value"
    static const QString kMailCampaign;            // "share_heartrate_measurement"
    static const QString kFacebookStartedEvent;    // "Share.Heartrate.Facebook.Started"
    static const QString kFacebookDoneEvent;       // "Share.Heartrate.Facebook.Done"
    static const QString kTwitterStartedEvent;     // "Share.Heartrate.Twitter.Started"
    static const QString kTwitterDoneEvent;        // "Share.Heartrate.Twitter.Done"
    static const QString kEmailStartedEvent;       // "Share.Heartrate.Email.Started"
    static const QString kEmailDoneEvent;          // "Share.Heartrate.Email.Done"
    static const QString kGooglePlusStartedEvent;  // "Share.Heartrate.GooglePlus.Started"
    // Button pictures: "<name>.png" normal, "<name>_selected.png" once shared.
    static const QString kFacebookImageName;       // "share_facebook"
    static const QString kTwitterImageName;        // "share_twitter"
    static const QString kMailImageName;           // "share_mail"
    static const QString kGooglePlusImageName;     // "share_googleplus"
    static constexpr int kPreviewFontSize = 28;
    static constexpr int kPreviewTextRaise = 8;    // the figure sits this far above the middle

    explicit MeasurementDetailShareViewController(QObject *parent = nullptr);
    ~MeasurementDetailShareViewController() override;

    KDDatabaseHeartRateMeasurement::Ptr measurementToShare() const { return m_measurementToShare; }
    void setMeasurementToShare(const KDDatabaseHeartRateMeasurement::Ptr &measurement) { m_measurementToShare = measurement; }
    KDDatabaseUser::Ptr currentUser() const { return m_currentUser; }
    void setCurrentUser(const KDDatabaseUser::Ptr &user) { m_currentUser = user; }

    // From the moment the screen has appeared until it is about to disappear.
    bool visible() const { return m_visible; }
    // The HUD shown while a tweet's text is being fetched, else null.
    ZTKActivityIndicator *activityIndicator() const { return m_activityIndicator; }

    // The measurement's facts for the server: rate, type (0 without), the user's average resting
    // rate (-1 without any), the user's live measurements of every type, the server id (0 without).
    KDNHeartRateMeasurementSocialMedia socialMediaHRSummary() const;
    // The mail's subject and HTML body (line breaks as "<br>").
    QString mailSubject() const;
    QString mailBody() const;
    // The picture posted with a Facebook share: "fb-preview-value" with the styled rate drawn into
    // its middle, at the picture's own size.
    QImage facebookPreviewImageWithBeatsPerMinute(int beatsPerMinute) const;

    // ---- Actions ----
    void onFacebookButtonClicked();
    void onTwitterButtonClicked();
    void onMailButtonClicked();
    void onGooglePlusButtonClicked();
    // The mail composer ended: it is closed; only "sent" (a server accepted the mail) marks the mail
    // as shared, a draft saved for the mail program does not.
    void mailComposeControllerDidFinish(MailComposeViewController *controller, MailComposeResult result,
                                        std::optional<KDNError> error) override;

    // ---- Views ----
    Button *facebookButton() const { return m_facebookButton; }
    Button *twitterButton() const { return m_twitterButton; }
    Button *mailButton() const { return m_mailButton; }
    Button *googlePlusButton() const { return m_googlePlusButton; }
    Label *shareITLabel() const { return m_shareITLabel; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    Button *makeButton(const QString &imageName, void (MeasurementDetailShareViewController::*action)());
    void applyStyle();
    void localizedUI();
    void hideActivityIndicator();
    // Tells the user that the share on `network` failed (see the class comment).
    void shareFailed(const QString &network, const std::optional<KDNError> &error);

    KDDatabaseHeartRateMeasurement::Ptr m_measurementToShare;
    KDDatabaseUser::Ptr m_currentUser;
    bool m_visible = false;
    QPointer<ZTKActivityIndicator> m_activityIndicator;
    LifetimeGuard m_lifetime; // answers of the server, the social library and the mail composer

    QPointer<Label> m_shareITLabel;
    QPointer<Button> m_facebookButton;
    QPointer<Button> m_twitterButton;
    QPointer<Button> m_mailButton;
    QPointer<Button> m_googlePlusButton;
};
