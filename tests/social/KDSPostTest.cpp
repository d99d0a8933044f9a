/*
 * Tests publishing Facebook and Twitter posts against a local test network. Each test registers an
 * account, builds a post through the fixture, publishes it, and then checks four things: the
 * requests the test server recorded, the status and error code given to the completion handler,
 * the permission prompts and the log. The anonymous-namespace helpers wrap the asynchronous
 * publish call. start stores the handler's arguments in a shared HandlerResult, and publish also
 * waits for that result. The network, store, prompter, environment and logged members come from
 * the SocialTest fixture.
 */
#include "SocialTestSupport.h"

#include "platform/ui/Window.h"
#include "social/post/KDSFacebookPost.h"
#include "social/post/KDSTwitterPost.h"

namespace {
// Returns at once, before the handler runs. The lambda holds the result by shared_ptr, so the
// result outlives this call and stays valid when the background completion fills it in later.
std::shared_ptr<HandlerResult> start(const std::shared_ptr<KDSPost> &post)
{
    auto result = std::make_shared<HandlerResult>();
    post->publishInBackgroundWithCompletionHandler([result](KDSCompletionStatus s, std::optional<KDNError> e) {
        result->record(s, nullptr, std::move(e));
    });
    return result;
}

// A timeout is only an EXPECT failure, so the result is still returned with whatever it had
// recorded, and later checks report their own mismatches.
std::shared_ptr<HandlerResult> publish(const std::shared_ptr<KDSPost> &post)
{
    auto result = start(post);
    EXPECT_TRUE(result->wait());
    return result;
}

// Builds a small solid image whose size and colour survive a JPEG round trip well enough to be
// checked on the server side (8x6, colour read back at the centre pixel 4,3).
QImage testImage(QColor color)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
}

class KDSPostTest : public SocialTest {
protected:
    // A Facebook post gets the fixture's facebookPostOptions, while a Twitter post is created with
    // no options. A nullopt message means no message at all, which the content tests treat
    // differently from an empty string.
    std::shared_ptr<KDSPost> facebookPost(const std::optional<QString> &message)
    {
        std::shared_ptr<KDSPost> post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, facebookPostOptions());
        post->setMessage(message);
        return post;
    }
    std::shared_ptr<KDSPost> twitterPost(const std::optional<QString> &message)
    {
        std::shared_ptr<KDSPost> post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter);
        post->setMessage(message);
        return post;
    }
};

TEST_F(KDSPostTest, FacebookFeedPostCarriesMessageLastLinkAndRequestParameters)
{
    addFacebookAccount("ann", "fb-token-123");
    auto post = facebookPost(QString("Resting 58 bpm"));
    post->addURL("http://a.example/1");
    post->addURL("http://a.example/2");
    // The "message" key here is expected to replace the post's own message, so exactly one message
    // field is sent (checked by the count_if below).
    post->setRequestParameters({{"name", "My heart"}, {"message", "server text"}});

    auto result = publish(post);
    EXPECT_EQ(result->status, KDSCompletionStatusSucceeded) << result->errorCode();
    // A background publish is expected to call its handler off the main thread.
    EXPECT_FALSE(result->onMainThread);
    const QList<TestServerRequest> sent = network.server().requestsTo("/graph/me/feed");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    const auto fields = SocialNetworkServer::formFields(sent[0].body);
    EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "message"), "server text") << "request parameters win";
    // Two links were added but only the second one fills the single link field.
    EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "link"), "http://a.example/2");
    EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "name"), "My heart");
    EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "access_token"), "fb-token-123");
    EXPECT_EQ(std::count_if(fields.begin(), fields.end(), [](const auto &f) { return f.first == "message"; }), 1);
    // Publishing asks for permission exactly once, for the friends audience and both publish
    // permissions, in this order.
    ASSERT_EQ(prompter->asked.size(), 1);
    EXPECT_EQ(prompter->asked[0].options.audience, SocialAudience::Friends);
    EXPECT_EQ(prompter->asked[0].options.permissions, (QStringList{"publish_stream", "publish_actions"}));

    // The token never reaches the console, though the request's URL is logged.
    EXPECT_TRUE(logged("Social request: POST " + network.graphBaseURL() + "/me/feed"));
    EXPECT_FALSE(logged("fb-token-123"));
}

TEST_F(KDSPostTest, FacebookPostWithImagesGoesToPhotosAsMultipart)
{
    addFacebookAccount("ann", "fb-token");
    auto post = facebookPost(std::nullopt);
    // Pointing the post at another graph path has no effect once images are attached, because an
    // image post is expected to go to /me/photos.
    post->setServerURLString(network.graphBaseURL() + "/other/path");
    post->addImage(testImage(Qt::red));
    post->addImage(testImage(Qt::blue));

    EXPECT_EQ(publish(post)->status, KDSCompletionStatusSucceeded);
    EXPECT_EQ(network.server().requestCountTo("/graph/other/path"), 0) << "a server URL is not used with images";
    const QList<TestServerRequest> sent = network.server().requestsTo("/graph/me/photos");
    ASSERT_EQ(sent.size(), 1);
    const QList<MultipartPart> parts = SocialNetworkServer::multipartParts(sent[0]);
    QStringList names;
    for (const MultipartPart &part : parts)
        names << part.name + "/" + part.fileName;
    // The part order is the message, then the token, then one picture per image, named image1.jpg,
    // image2.jpg in the order addImage was called.
    EXPECT_EQ(names, (QStringList{"message/", "access_token/", "picture/image1.jpg", "picture/image2.jpg"}));
    EXPECT_EQ(parts[0].data, "") << "no message: an empty one";
    EXPECT_EQ(parts[2].contentType, "image/jpeg");
    const QImage received = QImage::fromData(parts[3].data, "JPEG");
    ASSERT_FALSE(received.isNull());
    EXPECT_EQ(received.size(), QSize(8, 6));
    // The second image was filled blue, so a strong blue channel at the centre confirms that the
    // second part holds the second image after JPEG decoding.
    EXPECT_GT(qBlue(received.pixel(4, 3)), 200);
}

TEST_F(KDSPostTest, FacebookServerURLReplacesTheFeedButATokenNeverLeavesTheGraphHost)
{
    addFacebookAccount("ann", "fb-token-xyz");
    auto post = facebookPost(QString("hi"));
    // A server URL on the graph host is used even with a query string, and requestsTo matches only
    // the path.
    post->setServerURLString(network.graphBaseURL() + "/me/feed?fields=id");
    EXPECT_EQ(publish(post)->status, KDSCompletionStatusSucceeded);
    EXPECT_EQ(network.server().requestsTo("/graph/me/feed").size(), 1);

    // The same server under another host name, another port, or plain http where https is set.
    network.server().clearRequests();
    const QString port = QString::number(network.server().port());
    for (const QString &url : {network.graphBaseURL().replace("127.0.0.1", "localhost") + "/me/feed",
                               QString("http://127.0.0.1:%1/webapps/services/graph/me/feed").arg(TestServer::unusedPort()),
                               QString("ftp://127.0.0.1:%1/x").arg(port)}) {
        // Each of the three URLs differs from the graph base in just one respect, so each check
        // isolates one rule, and every one must fail inside the social request error domain.
        auto foreign = facebookPost(QString("hi"));
        foreign->setServerURLString(url);
        auto result = publish(foreign);
        EXPECT_EQ(result->status, KDSCompletionStatusFailed) << url.toStdString();
        ASSERT_TRUE(result->error);
        EXPECT_EQ(result->error->domain(), SocialRequest::ErrorDomain);
    }
    // The counters were cleared before the loop, so zero here means none of the three attempts
    // reached the test server.
    EXPECT_EQ(network.server().requestCount(), 0) << "nothing was sent";
    EXPECT_FALSE(logged("fb-token-xyz"));
}

TEST_F(KDSPostTest, FacebookContentAndPostHandler)
{
    addFacebookAccount("ann", "fb-token");
    // Without content the post fails with code 5, even with a post handler.
    auto empty = facebookPost(std::nullopt);
    // The counter is atomic because publishing runs in the background and the post handler may be
    // called off the test thread.
    std::atomic<int> handedOver{0};
    empty->setPostHandler([&](std::shared_ptr<KDSPost>) { ++handedOver; });
    auto none = publish(empty);
    EXPECT_EQ(none->status, KDSCompletionStatusFailed);
    EXPECT_EQ(none->errorCode(), KDSErrorNoContent);
    EXPECT_EQ(none->error->localizedDescription(), "The post doesn't contain any content.");
    // For Facebook the content check comes first, so a post with no content never reaches the post
    // handler.
    EXPECT_EQ(handedOver, 0);

    // An empty message is content; with a post handler nothing is sent and the status is 3.
    auto withHandler = facebookPost(QString(""));
    std::shared_ptr<KDSPost> received;
    withHandler->setPostHandler([&](std::shared_ptr<KDSPost> post) { received = post; });
    auto handed = publish(withHandler);
    EXPECT_EQ(handed->status, KDSCompletionStatusHandedOver);
    EXPECT_EQ(received, withHandler);
    EXPECT_EQ(network.server().requestCount(), 0);
}

TEST_F(KDSPostTest, FacebookExpiredTokenIsRenewedOnceThenRejected)
{
    const SocialAccount ann = addFacebookAccount("ann", "old-token");
    network.expireFacebookToken("old-token");
    network.addFacebookToken("new-token");

    // While the first request is under way the user enters a new token: the reply (190) leads to
    // one renewal, which reads it, and the same request goes out again.
    auto post = std::static_pointer_cast<KDSFacebookPost>(facebookPost(QString("hello")));
    // A held reply keeps the first request unanswered, which leaves time to change the stored
    // credential while the request is in flight.
    network.server().enqueue("POST", "/graph/me/feed", TestServerReply::held());
    auto renewed = start(post);
    // The credential is changed only after the server has recorded the first try, so the renewal
    // reads the new token and not the old one.
    ASSERT_TRUE(waitUntil([&] { return network.server().requestCountTo("/graph/me/feed") == 1; }));
    store->setCredential(ann, {"new-token", ""});
    // Released until answered: the server may not be holding it yet when the count shows it.
    ASSERT_TRUE(waitUntil([&] {
        network.server().releaseHeld();
        return renewed->done.load();
    }, 10000));
    EXPECT_EQ(renewed->status, KDSCompletionStatusSucceeded) << renewed->errorCode();
    // renewedCredentials stays set on this post object, and that flag is what stops a second
    // renewal below.
    EXPECT_TRUE(post->renewedCredentials());
    const QList<TestServerRequest> tries = network.server().requestsTo("/graph/me/feed");
    ASSERT_EQ(tries.size(), 2);
    EXPECT_EQ(SocialNetworkServer::formValue(tries[1].body, "access_token"), "new-token");

    // The same post object gets 190 again: code 6 without another renewal.
    network.expireFacebookToken("new-token");
    auto again = publish(post);
    EXPECT_EQ(again->status, KDSCompletionStatusFailed);
    EXPECT_EQ(again->errorCode(), KDSErrorTokenRejected);
    // The count goes from 2 to 3: this publish made a single try and did not retry after the
    // second token-expired reply.
    EXPECT_EQ(network.server().requestsTo("/graph/me/feed").size(), 3);

    // A copy starts afresh: one renewal (still rejected), then code 6.
    auto copy = std::static_pointer_cast<KDSFacebookPost>(post->copy());
    // copy() does not carry over the renewal flag.
    EXPECT_FALSE(copy->renewedCredentials());
    EXPECT_EQ(publish(copy)->errorCode(), KDSErrorTokenRejected);
    // The count goes from 3 to 5: the copy's first try plus one retry after its renewal, which
    // still sends the expired token and is rejected.
    EXPECT_EQ(network.server().requestsTo("/graph/me/feed").size(), 5);
}

TEST_F(KDSPostTest, FacebookRepliesOtherThanSuccessFail)
{
    addFacebookAccount("ann", "fb-token");
    const struct {
        const char *name;
        TestServerReply reply;
        int code;
    } cases[] = {
        {"Graph error", TestServerReply::json(400, {{"error", QVariantMap{{"code", 100}, {"message", "Invalid parameter"}}}}), KDSErrorRefusedByNetwork},
        {"error object with 200", TestServerReply::json(200, {{"error", QVariantMap{{"code", 2}}}}), KDSErrorRefusedByNetwork},
        {"server error", TestServerReply::raw(500, "[]", "application/json"), KDSErrorRefusedByNetwork},
        {"not JSON", TestServerReply::raw(200, "<html>", "text/html"), KDSErrorNoReply},
        {"empty", TestServerReply::raw(200, "", "application/json"), KDSErrorNoReply},
    };
    // Each case queues a single reply that the next post consumes. A Graph error object or an HTTP
    // 500 counts as refused by the network, even when the status is 200, while a body that is not
    // JSON or is empty counts as no reply.
    for (const auto &c : cases) {
        network.server().enqueue("POST", "/graph/me/feed", c.reply);
        auto result = publish(facebookPost(QString("x")));
        EXPECT_EQ(result->status, KDSCompletionStatusFailed) << c.name;
        EXPECT_EQ(result->errorCode(), c.code) << c.name;
    }
    // A bare JSON value is a readable reply.
    network.server().enqueue("POST", "/graph/me/feed", TestServerReply::raw(200, "true", "application/json"));
    EXPECT_EQ(publish(facebookPost(QString("x")))->status, KDSCompletionStatusSucceeded);
    // No reply at all.
    network.server().enqueue("POST", "/graph/me/feed", TestServerReply::droppedBeforeAnswer());
    // Three dropped answers are queued, so that repeated attempts, if any are made, also get no
    // reply. Only the final error code is checked.
    network.server().enqueue("POST", "/graph/me/feed", TestServerReply::droppedBeforeAnswer());
    network.server().enqueue("POST", "/graph/me/feed", TestServerReply::droppedBeforeAnswer());
    EXPECT_EQ(publish(facebookPost(QString("x")))->errorCode(), KDSErrorNoReply);
}

TEST_F(KDSPostTest, TwitterStatusIsSignedAndLimitedTo140Units)
{
    addTwitterAccount("tweeter", "tw-token", "tw-secret");
    const QString link = "http://x.example/abc";
    const struct {
        int messageLength;
        KDSCompletionStatus status;
        int code;
    } cases[] = {{140 - 1 - int(link.size()), KDSCompletionStatusSucceeded, 0}, {141 - 1 - int(link.size()), KDSCompletionStatusFailed, KDSErrorMessageTooLong}};
    for (const auto &c : cases) {
        // Requests are cleared for each case so that the sent list reflects only that case.
        network.server().clearRequests();
        auto post = twitterPost(QString(c.messageLength, QChar(u'é')));
        post->addURL(link);
        auto result = publish(post);
        EXPECT_EQ(result->status, c.status) << c.messageLength;
        EXPECT_EQ(result->errorCode(), c.code) << c.messageLength;
        const QList<TestServerRequest> sent = network.server().requestsTo("/twitter/1.1/statuses/update.json");
        if (c.status == KDSCompletionStatusSucceeded) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(SocialNetworkServer::formValue(sent[0].body, "status"), QString(c.messageLength, QChar(u'é')) + " " + link);
            EXPECT_TRUE(network.hasValidOAuthSignature(sent[0]));
            // The OAuth header carries the account's token, and the signature is checked against
            // the request by the test network.
            EXPECT_TRUE(sent[0].header("authorization").contains("oauth_token=\"tw-token\""));
        } else {
            EXPECT_TRUE(sent.isEmpty()) << "nothing is sent beyond 140";
            EXPECT_EQ(result->error->localizedDescription(), "The message contains more than 140 characters.");
        }
    }
    EXPECT_FALSE(logged("tw-secret"));
    // Neither the account's token secret nor the consumer secret may appear in the log.
    EXPECT_FALSE(logged(SocialNetworkServer::kConsumerSecret));
}

TEST_F(KDSPostTest, TwitterMediaRefusalsAndHandOver)
{
    const SocialAccount tweeter = addTwitterAccount("tweeter", "tw-token", "tw-secret");
    auto withMedia = twitterPost(QString("look"));
    withMedia->addImage(testImage(Qt::green));
    withMedia->setRequestParameters({{"lat", "47.1"}});
    EXPECT_EQ(publish(withMedia)->status, KDSCompletionStatusSucceeded);
    const QList<TestServerRequest> sent = network.server().requestsTo("/twitter/1.1/statuses/update_with_media.json");
    ASSERT_EQ(sent.size(), 1);
    QStringList names;
    for (const MultipartPart &part : SocialNetworkServer::multipartParts(sent[0]))
        names << part.name + "/" + part.fileName;
    // The multipart order is the status, then the request parameters, then the media part with a
    // generated file name.
    EXPECT_EQ(names, (QStringList{"status/", "lat/", "media/image1.jpg"}));
    EXPECT_TRUE(network.hasValidOAuthSignature(sent[0]));

    // A token the network does not know: the refusal is a failed post, never "posted".
    store->setCredential(tweeter, {"revoked", "nope"});
    auto refused = publish(twitterPost(QString("x")));
    EXPECT_EQ(refused->status, KDSCompletionStatusFailed);
    EXPECT_EQ(refused->errorCode(), KDSErrorRefusedByNetwork);

    // A post handler is asked before the content check.
    auto empty = twitterPost(std::nullopt);
    std::atomic<int> handed{0};
    empty->setPostHandler([&](std::shared_ptr<KDSPost>) { ++handed; });
    // Unlike Facebook, the Twitter post hands an empty post to its handler before checking
    // content, and only a post without a handler fails for missing content.
    EXPECT_EQ(publish(empty)->status, KDSCompletionStatusHandedOver);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(publish(twitterPost(std::nullopt))->errorCode(), KDSErrorNoContent);
}

TEST_F(KDSPostTest, FactoriesAndCopies)
{
    // An unknown community type yields no post.
    EXPECT_EQ(KDSPost::postForSocialCommunityWithType(3), nullptr);
    // The default options are stored per community and apply to later posts of that type only.
    // They are global, so they are reset below to keep other tests from inheriting them.
    KDSPost::setDefaultOptions(facebookPostOptions(), KDSSocialCommunityTypeFacebook);
    auto post = KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook);
    EXPECT_EQ(post->optionsDictionary(), facebookPostOptions());
    EXPECT_FALSE(KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeTwitter)->optionsDictionary());
    KDSPost::setDefaultOptions({}, KDSSocialCommunityTypeFacebook);

    post->setMessage(QString("m"));
    post->addURL("u");
    post->addImage(testImage(Qt::red));
    post->setUserData(42);
    auto copy = post->copy();
    // copy() returns a new object that carries the type, message, links, images and user data.
    EXPECT_NE(copy, post);
    EXPECT_EQ(copy->communityType(), KDSSocialCommunityTypeFacebook);
    EXPECT_EQ(copy->message(), post->message());
    EXPECT_EQ(copy->urlStrings(), post->urlStrings());
    EXPECT_EQ(copy->images().size(), 1);
    EXPECT_EQ(copy->userData(), 42);
    copy->addURL("v");
    // Adding a link to the copy must leave the original's list unchanged.
    EXPECT_EQ(post->urlStrings(), QStringList{"u"}) << "the copy's links are its own";
}

TEST_F(KDSPostTest, AFacebookPostWithoutAppIdEndsInTheLoginErrorNotTheProgram)
{
    addFacebookAccount("ann", "fb-token");
    // The two passes cover a missing app id key and an app id that is present but empty.
    for (const QVariant &appId : {QVariant(), QVariant(QString())}) {
        QVariantMap options = facebookPostOptions();
        if (appId.isValid())
            options.insert(KDSPostOptionFacebookAppIdKey, appId);
        else
            options.remove(KDSPostOptionFacebookAppIdKey);
        // The log is cleared so that the logged check below sees only this pass.
        environment.clearLog();

        // In the background: the login's error, nothing sent.
        auto result = publish(KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, options));
        EXPECT_EQ(result->status, KDSCompletionStatusFailed);
        EXPECT_EQ(result->errorCode(), KDSErrorMissingFacebookOption);
        EXPECT_EQ(result->error->localizedDescription(), "Facebook app id not set in the options dictionary.");
        EXPECT_TRUE(logged("\"social.facebook.appId\"")) << "the console names the setting";

        // Through the sheet: no sheet that could never send; the caller hears the same error.
        Window window;
        auto *root = new ViewController();
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        HandlerResult sheet;
        KDSPost::postForSocialCommunityWithType(KDSSocialCommunityTypeFacebook, options)
            ->publishWithViewController(root, [&](KDSCompletionStatus s, std::optional<KDNError> e) { sheet.record(s, nullptr, e); });
        ASSERT_TRUE(sheet.wait());
        EXPECT_TRUE(sheet.onMainThread);
        EXPECT_EQ(sheet.status, KDSCompletionStatusFailed);
        EXPECT_EQ(sheet.errorCode(), KDSErrorMissingFacebookOption);
        // The main queue is drained so that any queued presentation would have happened before the
        // check.
        drainMainQueue();
        EXPECT_FALSE(root->presentedViewController());
    }
    // Neither path in either pass sent a request.
    EXPECT_TRUE(network.server().requests().isEmpty());
}
