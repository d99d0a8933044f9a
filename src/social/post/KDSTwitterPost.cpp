/*
 * Publishes a post to Twitter, either in the background or through the library's compose sheet in
 * its Twitter mode. publishInBackground logs in, stores the account and checks for a post handler,
 * then for content and length. After these checks it calls send, which builds the status request,
 * signs it with the stored account and reports the reply through finishBackground. There is no
 * credential renewal on this path.
 */
#include "social/post/KDSTwitterPost.h"

#include "platform/ConsoleLog.h"
#include "social/compose/WQFacebookComposeViewController.h"
#include "social/login/KDSLogin.h"
#include "social/post/KDSReply.h"
#include "social/request/SocialNetworkSettings.h"
#include "social/request/SocialRequest.h"

std::shared_ptr<KDSTwitterPost> KDSTwitterPost::create()
{
    return std::shared_ptr<KDSTwitterPost>(new KDSTwitterPost());
}

std::shared_ptr<KDSPost> KDSTwitterPost::copy() const
{
    std::shared_ptr<KDSTwitterPost> post = create();
    copyFieldsTo(*post);
    return post;
}

QString KDSTwitterPost::statusText() const
{
    // Example: message "hi" with links "a" and "b" gives "hi a b". With no message, the text
    // starts with a space before the first link.
    QString text = message().value_or(QString());
    for (const QString &url : urlStrings())
        text += QLatin1Char(' ') + url;
    return text;
}

void KDSTwitterPost::publishInBackground()
{
    m_twitterLogin = KDSTwitterLogin::create();
    std::shared_ptr<KDSTwitterPost> self = std::static_pointer_cast<KDSTwitterPost>(shared_from_this());
    m_twitterLogin->loginWithCompletionHandler([self](KDSCompletionStatus status, std::shared_ptr<KDSAccount> account,
                                                      std::optional<KDNError> error) {
        if (status != KDSCompletionStatusSucceeded || !account) {
            self->finishBackground(KDSCompletionStatusFailed, error);
            return;
        }
        self->m_twitterAccount = account;
        // The handler is checked before the content, so an empty post is still handed over and
        // reported as HandedOver.
        if (const PostHandler handler = self->postHandler()) {
            handler(self);
            self->finishBackground(KDSCompletionStatusHandedOver, std::nullopt);
            return;
        }
        if (!self->hasContent()) {
            self->finishBackground(KDSCompletionStatusFailed,
                                   KDNError(KDSErrorDomain, KDSErrorNoContent, QStringLiteral("The post doesn't contain any content.")));
            return;
        }
        // size() counts UTF-16 units, and each link adds its leading space. Example: a 137-unit
        // message plus one 3-unit link gives 141 and fails.
        if (self->statusText().size() > kMaximumLength) {
            self->finishBackground(KDSCompletionStatusFailed, KDNError(KDSErrorDomain, KDSErrorMessageTooLong,
                                                                       QStringLiteral("The message contains more than 140 characters.")));
            return;
        }
        self->send();
    });
}

void KDSTwitterPost::send()
{
    // Request parameters are merged last, so one named status replaces the text whose length was
    // just checked.
    const SocialRequest::Parameters parameters = mergedParameters({{QStringLiteral("status"), statusText()}});
    const QUrl base = SocialNetworkSettings::twitterBaseURL();
    const bool withMedia = !images().isEmpty();
    SocialRequest request(SocialAccountType::Twitter, SocialRequest::Method::POST,
                          SocialNetworkSettings::urlByAppendingPath(base, withMedia ? QStringLiteral("/1.1/statuses/update_with_media.json")
                                                                                    : QStringLiteral("/1.1/statuses/update.json")),
                          parameters);
    int number = 1;
    for (const QImage &image : images())
        request.addMultipartData(jpegData(image), QStringLiteral("media"), QStringLiteral("image/jpeg"), QStringLiteral("image%1.jpg").arg(number++));
    // m_twitterAccount is set by the login callback before send is called, which is the only path
    // to this line.
    request.setAccount(m_twitterAccount->account(), m_twitterAccount->accountStore());

    std::shared_ptr<KDSTwitterPost> self = std::static_pointer_cast<KDSTwitterPost>(shared_from_this());
    request.performRequestWithHandler([self](const SocialRequest::Response &response) {
        if (response.error) {
            self->finishBackground(KDSCompletionStatusFailed, response.error);
            return;
        }
        ConsoleLog::log(QStringLiteral("data %1").arg(KDSReply::shortDescription(response.statusCode, response.data)));
        // An empty or unparsable body becomes a null QVariant, which has no error members. In that
        // case the HTTP status alone decides the result.
        const QVariant json = KDSReply::parseJson(response.data).value_or(QVariant());
        if (KDSReply::isErrorReply(response.statusCode, json)) {
            self->finishBackground(KDSCompletionStatusFailed,
                                   KDNError(KDSErrorDomain, KDSErrorRefusedByNetwork, QStringLiteral("Twitter refused the post.")));
            return;
        }
        self->finishBackground(KDSCompletionStatusSucceeded, std::nullopt);
    });
}

void KDSTwitterPost::publishWithSheet()
{
    // Held in a QPointer, so composeViewController() returns null once the sheet has been
    // destroyed.
    auto *sheet = new WQFacebookComposeViewController(WQFacebookComposeViewController::Mode::Twitter);
    m_composeViewController = sheet;
    sheet->takeContentOfPost(shared_from_this());
    std::shared_ptr<KDSTwitterPost> self = std::static_pointer_cast<KDSTwitterPost>(shared_from_this());
    sheet->setCompletionHandler([self](int result) {
        // Done is 3, cancelled 1, any other end 2; the sheet has been dismissed by now.
        const KDSCompletionStatus status = result == WQFacebookComposeViewController::ResultSentAndPosted ? KDSCompletionStatusHandedOver
                                         : result == WQFacebookComposeViewController::ResultCancelled ? KDSCompletionStatusFailed
                                                                                                      : KDSCompletionStatusSucceeded;
        self->finishSheet(status);
    });
    // Passing true logs the presentation of the tweet sheet to the console.
    presentSheet(sheet, viewControllerForPresentation(), true);
}
