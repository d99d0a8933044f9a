/*
 * Checks OAuth1Signer's HMAC-SHA1 Authorization header against fixed signatures. It also checks
 * the order and encoding of the header parameters, and the base URL normalisation and
 * percent-encoding that feed the signature base string.
 */
#include "social/request/OAuth1Signer.h"

#include <QUrl>

#include <gtest/gtest.h>

// Signatures below were computed outside this code base (Python's hmac module and the openssl
// command line agree on each), from the same parameters.
TEST(OAuth1Signer, SignaturesMatchIndependentlyComputedAnswers)
{
    // Nonce and timestamp are passed in, which makes each signature deterministic and comparable
    // with a fixed value.
    struct Case {
        const char *name;
        QByteArray method;
        QUrl url;
        OAuth1Signer::Parameters bodyParameters;
        OAuth1Signer::Credentials credentials;
        QString nonce;
        qint64 timestamp;
        QByteArray signature;
    };
    // The second case adds an explicit port, non-ASCII and reserved characters in the body, and an
    // ampersand in the token secret, which must be percent-encoded before it joins the signing
    // key.
    const QList<Case> cases = {
        {"published example", "POST", QUrl("https://api.twitter.com/1.1/statuses/update.json?include_entities=true"),
         {{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"}},
         {"xvz1evFS4wEEPTGEFPHBog", "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw", "370773112-GmHxMAgYyLbNEtIKZeRNFsMKPR9EyMZeS9weJAEb",
          "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE"},
         "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg", 1318622958, "hCtSmYh+iHYCEqBWrE7C7hYmtUk="},
        {"port, non-ASCII text, reserved characters, '&' in the token secret", "POST",
         QUrl("http://127.0.0.1:8080/twitter/1.1/statuses/update.json"),
         {{"status", QString::fromUtf8("Grüße ~ 100% *")}, {"a", "1"}},
         {"ck", "cs", "tok", "ts&1"}, "n0nce", 1700000000, "Y3IRyZUic7TscEif4dmcqFKBSGo="},
    };
    for (const Case &c : cases) {
        const QByteArray header = OAuth1Signer::authorizationHeader(c.method, c.url, c.bodyParameters, c.credentials, c.nonce, c.timestamp);
        // The signature is base64, so inside the quoted header value it appears percent-encoded.
        const QByteArray expected = "oauth_signature=\"" + c.signature.toPercentEncoding() + '"';
        EXPECT_TRUE(header.contains(expected)) << c.name << ": " << header.toStdString();
    }
}

TEST(OAuth1Signer, HeaderCarriesEveryOAuthParameterEncodedAndInOrder)
{
    const QByteArray header = OAuth1Signer::authorizationHeader("POST", QUrl("https://api.twitter.com/1.1/statuses/update.json"),
                                                                {{"status", "x"}}, {"key", "secret", "to ken", "ts"}, "abc", 42);
    // Parameters come sorted by name, so oauth_signature sits between nonce and signature_method;
    // the space in the token is encoded as %20, not +.
    EXPECT_TRUE(header.startsWith("OAuth oauth_consumer_key=\"key\", oauth_nonce=\"abc\", oauth_signature=\""));
    EXPECT_TRUE(header.endsWith("oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"42\", oauth_token=\"to%20ken\", "
                                "oauth_version=\"1.0\""))
        << header.toStdString();
    EXPECT_FALSE(header.contains("status")) << "body parameters are signed, not sent in the header";
}

TEST(OAuth1Signer, BaseURLIsNormalised)
{
    // Scheme and host are lower-cased, and the default port 443, the query and the fragment are
    // dropped, while a non-default port stays.
    EXPECT_EQ(OAuth1Signer::baseURL(QUrl("HTTPS://API.Example.COM:443/1.1/a.json?x=1#f")), "https://api.example.com/1.1/a.json");
    EXPECT_EQ(OAuth1Signer::baseURL(QUrl("http://example.com:8080/p")), "http://example.com:8080/p");
    // A space becomes %20 and + is encoded, while ~ stays as is and é becomes its two UTF-8 bytes.
    EXPECT_EQ(OAuth1Signer::percentEncode(QString::fromUtf8("a b+c~é")), "a%20b%2Bc~%C3%A9");
}
