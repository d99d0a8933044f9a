/*
 * Shows the share bar under a measurement: a title and four share buttons aligned right, each
 * sharing the measurement's figures and the user's totals through one channel. For Facebook, a
 * post with a preview image and the note opens in the social library's sheet; once the user sends
 * it, the server writes the post content and the post goes out in the background. For Twitter, the
 * server writes the text first behind an activity indicator, and the sheet then opens only if the
 * bar is still visible. Mail opens an HTML message. Any button that turned selected after a
 * completed share ignores further taps, and asynchronous answers are bound through `m_lifetime`,
 * which the destructor invalidates first.
 */
#include "app/detail/MeasurementDetailShareViewController.h"

#include "app/tools/Tools.h"
#include "common/KDEventLog.h"
#include "common/KDLocalization.h"
#include "common/ZTKActivityIndicator.h"
#include "network/engine/KDNetworkEngine.h"
#include "network/postcontent/KDNFacebookPostContentSuccessResponse.h"
#include "network/postcontent/KDNTwitterPostContentSuccessResponse.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/Format.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "social/mail/KDSMailHelper.h"
#include "social/post/KDSPost.h"
#include "stylesheet/KDStyleSheet.h"

#include <QPainter>

#include <cmath>

const QString MeasurementDetailShareViewController::kStoryboardIdentifier = QStringLiteral("MeasurementDetailShareViewController");
const QString MeasurementDetailShareViewController::kTitleFontName = QStringLiteral("ChaletComprime-CologneSixty");
const QString MeasurementDetailShareViewController::kPreviewImageName = QStringLiteral("fb-preview-value");
const QString MeasurementDetailShareViewController::kMailCampaign = QStringLiteral("share_heartrate_measurement");
const QString MeasurementDetailShareViewController::kFacebookStartedEvent = QStringLiteral("Share.Heartrate.Facebook.Started");
const QString MeasurementDetailShareViewController::kFacebookDoneEvent = QStringLiteral("Share.Heartrate.Facebook.Done");
const QString MeasurementDetailShareViewController::kTwitterStartedEvent = QStringLiteral("Share.Heartrate.Twitter.Started");
const QString MeasurementDetailShareViewController::kTwitterDoneEvent = QStringLiteral("Share.Heartrate.Twitter.Done");
const QString MeasurementDetailShareViewController::kEmailStartedEvent = QStringLiteral("Share.Heartrate.Email.Started");
const QString MeasurementDetailShareViewController::kEmailDoneEvent = QStringLiteral("Share.Heartrate.Email.Done");
const QString MeasurementDetailShareViewController::kGooglePlusStartedEvent = QStringLiteral("Share.Heartrate.GooglePlus.Started");
// Each button's normal picture; `makeButton` appends "_selected" to the name for the selected
// state's picture.
const QString MeasurementDetailShareViewController::kFacebookImageName = QStringLiteral("share_facebook");
const QString MeasurementDetailShareViewController::kTwitterImageName = QStringLiteral("share_twitter");
const QString MeasurementDetailShareViewController::kMailImageName = QStringLiteral("share_mail");
const QString MeasurementDetailShareViewController::kGooglePlusImageName = QStringLiteral("share_googleplus");

namespace {
// These are localisation keys; `mailBody` uses the body key as its own fallback, and the
// placeholders are filled in order: heart rate, type title, average resting rate, total
// measurements, download link.
const QString kMailSubjectKey = QStringLiteral("Heart rate measurement with your smartphone camera: It works!");
const QString kMailBodyKey = QStringLiteral(
    "I just measured my heart rate with my smartphone camera using the Kordavent Pulsory. Here are my results:\n\n"
    "Heart rate: %d\nMeasurement type: %@\nAvg resting heart rate: %@\nTotal measurements: %d\n\n"
    "It works! Give it a try and download the Kordavent Pulsory for yourself today: %@");
// Layout in points for `viewDidLayoutSubviews`: four 40-point buttons with 6 points between them
// and a 12-point margin at the right and left edges.
constexpr int kButtonSize = 40;
constexpr int kButtonGap = 6;
constexpr int kMargin = 12;

// The sheet's post, handed over by the library when the user sent it (on the thread where the
// library answers): the server writes the post from the facts and the user's text, the post goes
// out in the background, and `posted` runs on the main queue once the network took it, `failed`
// (with the reason, when there is one) when the server or the network did not.
void publishWithServerContent(const KDNHeartRateMeasurementSocialMedia &facts, const std::shared_ptr<KDSPost> &post,
                              std::function<void()> posted, std::function<void(std::optional<KDNError>)> failed)
{
    // On success the post is repointed to the server's URL and parameters, the handler that led
    // here is cleared and the preview image is removed, so what goes out is what the server sent.
    KDNetworkEngine::defaultEngine().facebookPostContentForHeartRateSummary(
        facts, post->message(),
        [post, posted, failed](const std::shared_ptr<KDNFacebookPostContentSuccessResponse> &content) {
            post->setServerURLString(content->serverURLString());
            post->setRequestParameters(content->parametersDictionary());
            post->setPostHandler(nullptr);
            post->removeAllImages();
            post->publishInBackgroundWithCompletionHandler([posted, failed](KDSCompletionStatus status, std::optional<KDNError> error) {
                // Any status other than succeeded counts as a failure; both outcomes are moved to
                // the main queue because this completion may arrive on another thread.
                if (status == KDSCompletionStatusSucceeded)
                    MainQueue::async(posted);
                else
                    MainQueue::async([failed, error]() mutable { failed(error); });
            });
        },
        [failed](const std::shared_ptr<KDNErrorResponse> &) mutable { failed(std::nullopt); });
}

// Whether the social library has told the user already (a refused login shows its account alert).
bool toldByTheLibrary(const std::optional<KDNError> &error)
{
    // Only these two errors from the social library's domain count as already shown; any other
    // error, or no error at all, leads `shareFailed` to show its own alert.
    return error && error->domain() == KDSErrorDomain && (error->code() == KDSErrorAccessRefused || error->code() == KDSErrorNoAccount);
}
}

MeasurementDetailShareViewController::MeasurementDetailShareViewController(QObject *parent) : ViewController(parent)
{
}

MeasurementDetailShareViewController::~MeasurementDetailShareViewController()
{
    m_lifetime.invalidate(); // before the members go: answers on other threads may be running
    // A Twitter request still pending may have shown the shared indicator; it is hidden here so
    // that it does not outlive the bar.
    hideActivityIndicator();
}

void MeasurementDetailShareViewController::viewDidLoad()
{
    // The views are built in code here. Styling waits until every outlet exists, because
    // `applyStyle` styles each one by name. The title then keeps the style's font size but takes
    // the title face, and layout runs once by hand.
    ViewController::viewDidLoad();
    View *root = view();
    m_shareITLabel = new Label(root);
    root->addSubview(m_shareITLabel);
    m_facebookButton = makeButton(kFacebookImageName, &MeasurementDetailShareViewController::onFacebookButtonClicked);
    m_twitterButton = makeButton(kTwitterImageName, &MeasurementDetailShareViewController::onTwitterButtonClicked);
    m_mailButton = makeButton(kMailImageName, &MeasurementDetailShareViewController::onMailButtonClicked);
    m_googlePlusButton = makeButton(kGooglePlusImageName, &MeasurementDetailShareViewController::onGooglePlusButtonClicked);
    applyStyle();
    m_shareITLabel->setFont(Font::named(kTitleFontName, Font::size(m_shareITLabel->font())));
    localizedUI();
    viewDidLayoutSubviews();
}

Button *MeasurementDetailShareViewController::makeButton(const QString &imageName,
                                                         void (MeasurementDetailShareViewController::*action)())
{
    auto *button = new Button(view(), Button::Custom);
    button->setImage(Image::named(imageName), Button::Normal);
    button->setImage(Image::named(imageName + QStringLiteral("_selected")), Button::Selected);
    // The member pointer is called on this controller; the button is created with the root view as
    // its parent.
    button->addAction([this, action] { (this->*action)(); });
    view()->addSubview(button);
    return button;
}

void MeasurementDetailShareViewController::applyStyle()
{
    const std::shared_ptr<KDStyleSheet> sheet = KDStyleSheet::globalStyleSheet();
    const QString name = QStringLiteral("MeasurementDetailShareViewController");
    sheet->styleElementWithStyles(view(), name);
    // After the root's own style, each outlet is styled under the screen name plus its own, e.g.
    // "MeasurementDetailShareViewController.facebookButton".
    const std::pair<QObject *, const char *> outlets[] = {
        {m_shareITLabel, "shareITLabel"},     {m_facebookButton, "facebookButton"}, {m_twitterButton, "twitterButton"},
        {m_mailButton, "mailButton"},         {m_googlePlusButton, "googlePlusButton"},
    };
    for (const auto &[outlet, outletName] : outlets)
        sheet->styleElementWithStyles(outlet, name + QLatin1Char('.') + QLatin1String(outletName));
}

void MeasurementDetailShareViewController::localizedUI()
{
    // The localised title is uppercased with the device's locale, so case rules follow the user's
    // language.
    m_shareITLabel->setText(DeviceProfile::current().locale.toUpper(KDLocalizedString(QStringLiteral("Share it"), QStringLiteral("Share it"))));
}

void MeasurementDetailShareViewController::viewDidLayoutSubviews()
{
    // This is called before `viewDidLoad` has built the views, and those calls lay out nothing.
    if (!m_shareITLabel)
        return;
    const int w = view()->width();
    const int h = view()->height();
    const QList<Button *> buttons{m_facebookButton, m_twitterButton, m_mailButton, m_googlePlusButton};
    // x is where the first button starts. For a width of 320: 320 − 12 − 4·40 − 3·6 = 130, so the
    // buttons sit at 130, 176, 222 and 268 and end at 308, and the label spans from 12 with width
    // 130 − 24 = 106. Buttons are centred vertically.
    int x = w - kMargin - int(buttons.size()) * kButtonSize - int(buttons.size() - 1) * kButtonGap;
    m_shareITLabel->setFrame(QRect(kMargin, 0, std::max(0, x - 2 * kMargin), h));
    for (Button *button : buttons) {
        button->setFrame(QRect(x, (h - kButtonSize) / 2, kButtonSize, kButtonSize));
        x += kButtonSize + kButtonGap;
    }
}

void MeasurementDetailShareViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // `m_visible` lets the Twitter answers decide whether a sheet or an alert may still be shown.
    m_visible = true;
}

void MeasurementDetailShareViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    hideActivityIndicator();
    // The indicator is hidden before `m_visible` turns false, so a Twitter answer arriving later
    // shows neither the sheet nor an alert.
    m_visible = false;
}

void MeasurementDetailShareViewController::hideActivityIndicator()
{
    // The indicator is the shared current one; clearing the pointer makes later calls, such as the
    // destructor's, do nothing.
    if (m_activityIndicator)
        m_activityIndicator->hide();
    m_activityIndicator = nullptr;
}

KDNHeartRateMeasurementSocialMedia MeasurementDetailShareViewController::socialMediaHRSummary() const
{
    KDNHeartRateMeasurementSocialMedia summary;
    // Missing values become 0. The server id becomes the sport session id only when it is
    // positive; otherwise 0 is used.
    if (m_measurementToShare) {
        summary.heartRate = m_measurementToShare->heartRateValue().value_or(0);
        summary.measurementType = m_measurementToShare->measurementType().value_or(0);
        const std::optional<qint64> serverId = m_measurementToShare->serverId();
        summary.sportSessionId = serverId && *serverId > 0 ? quint64(*serverId) : 0;
    }
    if (m_currentUser) {
        summary.averageRestingHeartRate = m_currentUser->averageRestingHeartRate();
        summary.numberOfMeasurements = int(m_currentUser->heartRateMeasurements().size());
    } else {
        // Without a user the average is -1, which `mailBody` prints as "-", and the count keeps
        // the summary's default.
        summary.averageRestingHeartRate = -1;
    }
    return summary;
}

QString MeasurementDetailShareViewController::mailSubject() const
{
    return KDLocalizedString(kMailSubjectKey, QStringLiteral("Share heart rate measurement email subject"));
}

QString MeasurementDetailShareViewController::mailBody() const
{
    const KDNHeartRateMeasurementSocialMedia facts = socialMediaHRSummary();
    // Only a positive average is printed; 0 or -1 becomes "-".
    const QString averageResting = facts.averageRestingHeartRate > 0 ? QString::number(facts.averageRestingHeartRate)
                                                                     : QStringLiteral("-");
    // The texts (the translation may come from a downloaded bundle) are escaped; the link is ours.
    const QString format = KDLocalizedString(kMailBodyKey, kMailBodyKey).toHtmlEscaped();
    const QString text = Format::formatOr(format,
                                          {facts.heartRate, Tools::titleForMeasurementType(facts.measurementType).toHtmlEscaped(),
                                           averageResting, facts.numberOfMeasurements,
                                           Tools::htmlHyperlinkDownloadLiteAppUrlWithUTMCampaign(kMailCampaign)},
                                          QString());
    // The body is HTML, so line breaks in the formatted text become "<br>" after all values have
    // been inserted.
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QImage MeasurementDetailShareViewController::facebookPreviewImageWithBeatsPerMinute(int beatsPerMinute) const
{
    const QImage ground = Bundle::main().image(kPreviewImageName, 1.0);
    // Without the background picture, an empty image is returned.
    if (ground.isNull())
        return QImage();
    Drawing canvas(ground.size(), 1.0);
    QPainter &painter = canvas.painter();
    painter.drawImage(QPointF(0, 0), ground);
    const AttributedString text = Tools::styledAttributedStringWithHeartRateValue(beatsPerMinute, kPreviewFontSize);
    const QSizeF textSize = text.size();
    // The value is centred and then raised. For a 1200×630 background and a 300×100 text: x = 600
    // − 150 = 450, y = 315 − 50 − raise.
    const double x = std::trunc(ground.width() * 0.5 - textSize.width() * 0.5);
    const double y = std::trunc(ground.height() * 0.5 - textSize.height() * 0.5) - kPreviewTextRaise;
    text.drawAtPoint(painter, QPointF(x, y));
    return canvas.image();
}

void MeasurementDetailShareViewController::onFacebookButtonClicked()
{
    // A selected button means this measurement was already shared there, so a second tap does
    // nothing.
    if (m_facebookButton->isSelected())
        return;
    KDEventLog::sharedLog().logEvent(kFacebookStartedEvent);
    const std::shared_ptr<KDSPost> post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook);
    // If the library cannot make a Facebook post, the tap ends here; the start event has already
    // been logged.
    if (!post)
        return;
    post->addImage(facebookPreviewImageWithBeatsPerMinute(m_measurementToShare ? m_measurementToShare->heartRateValue().value_or(0) : 0));
    const QString notes = m_measurementToShare ? m_measurementToShare->notes() : QString();
    if (!notes.isEmpty())
        post->setMessage(notes);
    // The facts are read here, on the store's thread; the post comes back on another one.
    const KDNHeartRateMeasurementSocialMedia facts = socialMediaHRSummary();
    // `posted` runs on the main queue, through `publishWithServerContent`, only after the network
    // took the post: it logs the done event and marks the button selected.
    auto posted = m_lifetime.bind([this] {
        KDEventLog::sharedLog().logEvent(kFacebookDoneEvent);
        m_facebookButton->setSelected(true);
    });
    auto failed = m_lifetime.bind([this](std::optional<KDNError> error) { shareFailed(QStringLiteral("Facebook"), error); });
    // The facts are captured by value, so the handler needs nothing from this controller when the
    // user sends the post.
    post->setPostHandler([facts, posted, failed](std::shared_ptr<KDSPost> sent) { publishWithServerContent(facts, sent, posted, failed); });
    // The sheet's end matters only when it could not open (its send's failures it shows itself).
    post->publishWithViewController(this, m_lifetime.bind([this](KDSCompletionStatus status, std::optional<KDNError> error) {
        // A failure without an error is not shown to the user.
        if (status == KDSCompletionStatusFailed && error)
            shareFailed(QStringLiteral("Facebook"), error);
    }));
}

void MeasurementDetailShareViewController::shareFailed(const QString &network, const std::optional<KDNError> &error)
{
    // Errors the library already showed get no second alert.
    if (toldByTheLibrary(error))
        return;
    QString message = Format::formatOr(KDLocalizedString(QStringLiteral("Your measurement could not be shared on %@."), QStringLiteral("Share failed")),
                                       {network}, QString());
    // The library's reason is appended after a blank line when it has one.
    if (error && !error->localizedDescription().isEmpty())
        message += QStringLiteral("\n\n") + error->localizedDescription();
    AlertPresenter::present(Alert::alert(KDLocalizedString(QStringLiteral("Sharing Failed"), QStringLiteral("Share failed")), message,
                                         KDLocalizedString(QStringLiteral("OK"), QStringLiteral("OK"))));
}

void MeasurementDetailShareViewController::onTwitterButtonClicked()
{
    if (m_twitterButton->isSelected())
        return;
    KDEventLog::sharedLog().logEvent(kTwitterStartedEvent);
    // An indicator is shown only when one is current, and it is remembered so that
    // `hideActivityIndicator` can hide it later.
    if (ZTKActivityIndicator *hud = ZTKActivityIndicator::currentIndicator()) {
        hud->displayActivity(KDLocalizedString(QStringLiteral("Loading..."), QStringLiteral("Loading...")));
        m_activityIndicator = hud;
    }
    KDNetworkEngine::defaultEngine().twitterPostContentForHeartRateSummary(
        socialMediaHRSummary(),
        m_lifetime.bind([this](const std::shared_ptr<KDNTwitterPostContentSuccessResponse> &content) {
            // Hiding is queued to the main queue, because the answer may come on another thread.
            MainQueue::async(m_lifetime.bind([this] { hideActivityIndicator(); }));
            // A tap followed by leaving the screen gets no sheet.
            if (!m_visible)
                return; // the user has left: no sheet
            const std::shared_ptr<KDSPost> tweet = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
            tweet->setMessage(content->message());
            tweet->publishWithViewController(this, m_lifetime.bind([this](KDSCompletionStatus status, std::optional<KDNError>) {
                // Only a tweet handed over counts as shared; a cancelled or failed sheet leaves
                // the button unselected and shows no alert.
                if (status != KDSCompletionStatusHandedOver)
                    return;
                MainQueue::async(m_lifetime.bind([this] {
                    KDEventLog::sharedLog().logEvent(kTwitterDoneEvent);
                    m_twitterButton->setSelected(true);
                }));
            }));
        }),
        m_lifetime.bind([this](const std::shared_ptr<KDNErrorResponse> &) {
            // On a server error the indicator is hidden, and an alert without a reason appears
            // only while the bar is visible.
            MainQueue::async(m_lifetime.bind([this] { hideActivityIndicator(); }));
            if (m_visible)
                shareFailed(QStringLiteral("Twitter"), std::nullopt);
        }));
}

void MeasurementDetailShareViewController::onMailButtonClicked()
{
    if (m_mailButton->isSelected())
        return;
    KDEventLog::sharedLog().logEvent(kEmailStartedEvent);
    // The message has no recipient, and its subject and HTML body are built now from the current
    // figures.
    KDSMailHelper::showSendMailDialogWithRecipient(std::nullopt, mailSubject(), mailBody(), this, this);
}

void MeasurementDetailShareViewController::mailComposeControllerDidFinish(MailComposeViewController *controller,
                                                                          MailComposeResult result, std::optional<KDNError> error)
{
    Q_UNUSED(error)
    if (controller)
        controller->dismissViewControllerAnimated(true);
    if (result != MailComposeResult::Sent)
        return;
    KDEventLog::sharedLog().logEvent(kEmailDoneEvent);
    m_mailButton->setSelected(true);
}

void MeasurementDetailShareViewController::onGooglePlusButtonClicked()
{
    // Only the start event is logged here; the button never turns selected, so every tap logs
    // again.
    KDEventLog::sharedLog().logEvent(kGooglePlusStartedEvent);
}
