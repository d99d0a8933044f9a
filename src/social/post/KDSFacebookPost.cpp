/*
 * Publishes a post to Facebook in one of two ways. In the background, publishInBackground logs in
 * with the app id, permissions and audience taken from the options. It then checks for content and
 * for a post handler, and only after that does makeRequest build a Graph request, which
 * sendRequest signs with the logged-in account. handleReply reads the answer and may renew the
 * credentials once, then resend the same unsigned request. With a sheet, publishWithSheet checks
 * the options and the app id, shows the compose sheet and maps its result to the sheet handler.
 */
#include "social/post/KDSFacebookPost.h"

#include "platform/ConsoleLog.h"
#include "platform/MainQueue.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/login/KDSLogin.h"
#include "social/post/KDSReply.h"
#include "social/request/SocialNetworkSettings.h"

namespace {
// True when the request layer reports an error in its own domain other than 'no reply'. That error
// is passed on as it is, without reading the body. A no-reply error falls through to the body
// checks, where an empty body ends in KDSErrorNoReply.
bool refusedBeforeSending(const SocialRequest::Response &response)
{
    return response.error && response.error->domain() == SocialRequest::ErrorDomain
        && response.error->code() != SocialRequest::ErrorNoReply;
}
}

std::shared_ptr<KDSFacebookPost> KDSFacebookPost::create()
{
    return std::shared_ptr<KDSFacebookPost>(new KDSFacebookPost());
}

// Only the base fields are copied. The login, the account and the renewal flag belong to this
// class and start fresh in the copy, because copyFieldsTo never touches them.
std::shared_ptr<KDSPost> KDSFacebookPost::copy() const
{
    std::shared_ptr<KDSFacebookPost> post = create();
    copyFieldsTo(*post);
    return post;
}

// Missing options, a missing key and a value with no string form all read as an empty string, so
// each of them counts as no app id.
bool KDSFacebookPost::hasAppId() const
{
    return !optionsDictionary().value_or(QVariantMap()).value(KDSPostOptionFacebookAppIdKey).toString().isEmpty();
}

void KDSFacebookPost::assertOptions() const
{
    // The app id comes from the settings: without one the login reports it (code 3), nothing stops.
    const QVariantMap options = optionsDictionary().value_or(QVariantMap());
    const QVariant permissions = options.value(KDSPostOptionFacebookPermissionsKey);
    if (!permissions.isValid() || permissions.isNull())
        qFatal("Mandatory facebook permissions not set in the options dictionary.");
    // Only a list type is accepted here, because publishInBackground reads the value with
    // toStringList.
    if (permissions.typeId() != QMetaType::QVariantList && permissions.typeId() != QMetaType::QStringList)
        qFatal("Facebook permissions options must be an array of permissions strings.");
    if (!options.contains(KDSPostOptionFacebookAudienceKey))
        qFatal("Mandatory facebook audience not set in the options dictionary.");
}

// The steps run in this order: login, content, post handler, request. So a post without content
// fails only after a successful login, and a post handler only ever receives posts that have
// content.
void KDSFacebookPost::publishInBackground()
{
    assertOptions();
    const QVariantMap options = optionsDictionary().value_or(QVariantMap());
    m_facebookLogin = KDSFacebookLogin::create(options.value(KDSPostOptionFacebookAppIdKey).toString(),
                                               options.value(KDSPostOptionFacebookPermissionsKey).toStringList(),
                                               KDSLoginAudienceForPostAudience(options.value(KDSPostOptionFacebookAudienceKey)));
    // The captured shared pointer keeps the post alive until the login answers, even if the caller
    // drops its own reference.
    std::shared_ptr<KDSFacebookPost> self = std::static_pointer_cast<KDSFacebookPost>(shared_from_this());
    m_facebookLogin->loginWithCompletionHandler([self](KDSCompletionStatus status, std::shared_ptr<KDSAccount> account,
                                                       std::optional<KDNError> error) {
        if (status != KDSCompletionStatusSucceeded || !account) {
            self->finishBackground(KDSCompletionStatusFailed, error);
            return;
        }
        self->m_facebookAccount = account;
        if (!self->hasContent()) {
            self->finishBackground(KDSCompletionStatusFailed,
                                   KDNError(KDSErrorDomain, KDSErrorNoContent, QStringLiteral("The post doesn't contain any content.")));
            return;
        }
        // The handler receives the logged-in post, and the background handler then reports
        // HandedOver. Nothing is sent to Facebook.
        if (const PostHandler handler = self->postHandler()) {
            handler(self);
            self->finishBackground(KDSCompletionStatusHandedOver, std::nullopt);
            return;
        }
        self->sendRequest(self->makeRequest(), account);
    });
}

// Images take precedence: with any image the request goes to /me/photos and the server URL is
// ignored. Example: two links and no images give message plus link set to the second link, posted
// to /me/feed.
SocialRequest KDSFacebookPost::makeRequest() const
{
    SocialRequest::Parameters parameters{{QStringLiteral("message"), message().value_or(QString())}};
    if (!urlStrings().isEmpty())
        parameters.append({QStringLiteral("link"), urlStrings().last()});
    // The request parameters are merged last, so one keyed message or link replaces the value the
    // library set.
    parameters = mergedParameters(parameters);

    const QUrl graph = SocialNetworkSettings::graphBaseURL();
    if (!images().isEmpty()) {
        SocialRequest request(SocialAccountType::Facebook, SocialRequest::Method::POST,
                              SocialNetworkSettings::urlByAppendingPath(graph, QStringLiteral("/me/photos")), parameters);
        int number = 1;
        for (const QImage &image : images())
            request.addMultipartData(jpegData(image), QStringLiteral("picture"), QStringLiteral("image/jpeg"),
                                     QStringLiteral("image%1.jpg").arg(number++));
        return request;
    }
    const QUrl url = serverURLString().isEmpty() ? SocialNetworkSettings::urlByAppendingPath(graph, QStringLiteral("/me/feed"))
                                                 : QUrl(serverURLString());
    return SocialRequest(SocialAccountType::Facebook, SocialRequest::Method::POST, url, parameters);
}

// The signing is done on a copy, while the handler captures the original unsigned request. A retry
// can therefore sign that request again with a renewed account.
void KDSFacebookPost::sendRequest(const SocialRequest &request, const std::shared_ptr<KDSAccount> &account)
{
    SocialRequest signedRequest = request;
    signedRequest.setAccount(account->account(), account->accountStore());
    std::shared_ptr<KDSFacebookPost> self = std::static_pointer_cast<KDSFacebookPost>(shared_from_this());
    signedRequest.performRequestWithHandler([self, request](const SocialRequest::Response &response) { self->handleReply(request, response); });
}

// The checks run in this order: refusal before sending, then a missing or unparsable body, then
// Graph error 190, then other error replies, and last any error still on the response. Because of
// this order, a usable JSON body decides the result before a transport error does.
void KDSFacebookPost::handleReply(const SocialRequest &request, const SocialRequest::Response &response)
{
    if (refusedBeforeSending(response)) {
        finishBackground(KDSCompletionStatusFailed, response.error);
        return;
    }
    const std::optional<QVariant> json = response.data.isEmpty() ? std::nullopt : KDSReply::parseJson(response.data);
    if (!json) {
        finishBackground(KDSCompletionStatusFailed, KDNError(KDSErrorDomain, KDSErrorNoReply));
        return;
    }
    if (KDSReply::graphErrorCode(*json) == 190) {
        // The flag belongs to the post object and is never reset, so each post renews at most
        // once. A second 190 fails instead of looping.
        if (m_renewedCredentials) {
            finishBackground(KDSCompletionStatusFailed, KDNError(KDSErrorDomain, KDSErrorTokenRejected));
            return;
        }
        m_renewedCredentials = true;
        std::shared_ptr<KDSFacebookPost> self = std::static_pointer_cast<KDSFacebookPost>(shared_from_this());
        KDSLogin::renewCredentialsOfAccount(m_facebookAccount, [self, request](KDSCompletionStatus status, std::shared_ptr<KDSAccount> renewed,
                                                                                std::optional<KDNError> error) {
            // Any failed renewal is reported as a rejected token, even a success status that comes
            // with an error. The renewal's own error is dropped.
            if (status != KDSCompletionStatusSucceeded || error || !renewed) {
                self->finishBackground(KDSCompletionStatusFailed, KDNError(KDSErrorDomain, KDSErrorTokenRejected));
                return;
            }
            self->m_facebookAccount = renewed;
            // The stored request is resent as it is, so its parameters and images are not rebuilt
            // from the post's current fields.
            self->sendRequest(request, renewed);
        });
        return;
    }
    if (KDSReply::isErrorReply(response.statusCode, *json)) {
        ConsoleLog::log(QStringLiteral("Facebook post refused: %1").arg(KDSReply::shortDescription(response.statusCode, response.data)));
        finishBackground(KDSCompletionStatusFailed,
                         KDNError(KDSErrorDomain, KDSErrorRefusedByNetwork, QStringLiteral("Facebook refused the post.")));
        return;
    }
    if (response.error)
        finishBackground(KDSCompletionStatusFailed, response.error);
    else
        finishBackground(KDSCompletionStatusSucceeded, std::nullopt);
}

void KDSFacebookPost::publishWithSheet()
{
    // The sheet's send publishes in the background with these options later.
    assertOptions();
    if (!hasAppId()) {
        // A sheet that can never send is not shown: the caller hears the login's error at once.
        SocialNetworkSettings::logMissingFacebookAppId();
        // The failure is delivered later on the main queue. The caller's handler therefore never
        // runs inside publishWithCompletionHandler itself.
        std::shared_ptr<KDSFacebookPost> self = std::static_pointer_cast<KDSFacebookPost>(shared_from_this());
        MainQueue::async([self] {
            self->finishSheet(KDSCompletionStatusFailed, KDNError(KDSErrorDomain, KDSErrorMissingFacebookOption,
                                                                  QStringLiteral("Facebook app id not set in the options dictionary.")));
        });
        return;
    }
    auto *sheet = new WQFacebookComposeViewController(WQFacebookComposeViewController::Mode::Facebook);
    sheet->takeContentOfPost(shared_from_this());
    std::shared_ptr<KDSFacebookPost> self = std::static_pointer_cast<KDSFacebookPost>(shared_from_this());
    sheet->setCompletionHandler([self](int result) {
        // Cancel reports Failed with no error, a sent-and-posted result reports HandedOver, and
        // any other result reports SentAndHandedOver.
        switch (result) {
        case WQFacebookComposeViewController::ResultCancelled:
            self->finishSheet(KDSCompletionStatusFailed);
            break;
        case WQFacebookComposeViewController::ResultSentAndPosted:
            self->finishSheet(KDSCompletionStatusHandedOver);
            break;
        default:
            self->finishSheet(KDSCompletionStatusSentAndHandedOver);
            break;
        }
    });
    presentSheet(sheet, viewControllerForPresentation(), false);
}
