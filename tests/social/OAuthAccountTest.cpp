#include "SocialTestSupport.h"
#include "platform/Hmac.h"
#include "platform/PercentEncoding.h"
#include "social/OAuthAccount.h"
#include "support/KeyedArchives.h"

using namespace Qt::StringLiterals;

namespace {

struct Network {
    const char* name;
    int code;
    QString storageKey;
    QString authorizePage; // path and query before the token
    QString archiveKey;
};

const QList<Network>& networks()
{
    static const QList<Network> list = {
        {"twitter", 140, u"twitter"_s, u"/oauth/authorize?oauth_token="_s,
         TestKeys::twitterSecret + u'&' + TestKeys::twitterKey},
        {"yozm", 149, u"yozm"_s, u"/oauth/authorize?oauth_token="_s, TestKeys::yozmSecret + u'&' + TestKeys::yozmKey},
    };
    return list;
}

} // namespace

class OAuthAccountTest : public SocialAccountTest {
protected:
    // Signs in through the fake: request token, the verifier, the exchange and the save.
    std::shared_ptr<OAuthAccount> signIn(const Network& n)
    {
        auto account = OAuthAccount::initForSocial(n.code);
        EXPECT_TRUE(account && account->requestToken() && account->accessToken(u"8675309"_s)
                    && account->saveUserTokens());
        return account;
    }
};

TEST_F(OAuthAccountTest, SignsInSavesLoadsAndPostsTwiceInARow)
{
    for (const Network& n : networks()) {
        SCOPED_TRACE(n.name);
        FakeHttpServer network;
        pointSocialServicesAt(network.baseUrl());
        FakeOAuthNetwork fake(network, n.code == 140);

        auto account = OAuthAccount::initForSocial(n.code);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->social(), n.code);
        EXPECT_FALSE(account->verified());
        EXPECT_FALSE(account->post(u"too early"_s));
        EXPECT_FALSE(account->accessToken(std::nullopt));
        EXPECT_EQ(fake.requestCount(), 0);

        EXPECT_EQ(account->requestToken(), network.baseUrl() + n.authorizePage + u"RequestToken-1"_s);
        EXPECT_FALSE(account->verified());
        EXPECT_FALSE(account->accessToken(u"0000000"_s));
        EXPECT_FALSE(account->verified());
        ASSERT_TRUE(account->accessToken(fake.verifier()));
        EXPECT_TRUE(account->verified());
        ASSERT_TRUE(account->saveUserTokens());
        EXPECT_EQ(stored(n.storageKey), FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken);

        // A new account starts signed in; each of its requests carries a nonce of its own.
        auto later = OAuthAccount::initForSocial(n.code);
        ASSERT_TRUE(later->verified());
        EXPECT_TRUE(later->post(u"first"_s));
        EXPECT_TRUE(later->post(u"second"_s));
        EXPECT_TRUE(account->post(u"third"_s));
        EXPECT_EQ(fake.posted(), (QStringList{u"first"_s, u"second"_s, u"third"_s}));
        EXPECT_EQ(fake.refusals(), (QStringList{u"verifier"_s}));
        for (const FakeHttpRequest& request : network.requests())
            EXPECT_EQ(request.header("User-Agent"), Http::userAgent());

        later->deleteUserTokens();
        EXPECT_EQ(stored(n.storageKey), std::nullopt);
        EXPECT_FALSE(OAuthAccount::initForSocial(n.code)->verified());
    }
}

TEST_F(OAuthAccountTest, AnyStatusReachesTheNetworkIntact)
{
    for (const Network& n : networks()) {
        SCOPED_TRACE(n.name);
        FakeHttpServer network;
        pointSocialServicesAt(network.baseUrl());
        FakeOAuthNetwork fake(network, n.code == 140);
        auto account = signIn(n);
        QStringList statuses = trickyStatuses();
        statuses.append(u"a b."_s);
        for (const QString& status : statuses)
            EXPECT_TRUE(account->post(status)) << status.toStdString();
        EXPECT_EQ(fake.posted(), statuses);
        EXPECT_TRUE(fake.refusals().isEmpty()) << fake.refusals().join(u' ').toStdString();
        EXPECT_EQ(fake.postBodies().last(), n.code == 140 ? "status=a%20b%2E" : "message=a%20b%2E");
    }
}

TEST_F(OAuthAccountTest, TheFakeRefusesAReplayedOrAlteredRequest)
{
    FakeOAuthNetwork fake(server, true);
    auto account = signIn(networks().first());
    ASSERT_TRUE(account->post(u"once"_s));
    const FakeHttpRequest sent = server.requests().last();
    HttpRequest replay;
    replay.method = "POST";
    replay.url = (server.baseUrl() + u"/1.1/statuses/update.json"_s).toUtf8();
    replay.headers = {{"Authorization", sent.header("Authorization")}, {"Content-Type", sent.header("Content-Type")}};
    replay.body = sent.body;
    EXPECT_EQ(Http::send(replay).status, 401);
    // The same header over another text does not match its signature.
    replay.body = "status=twice";
    EXPECT_EQ(Http::send(replay).status, 401);
    EXPECT_EQ(fake.refusals(), (QStringList{u"nonce"_s, u"signature"_s}));
    EXPECT_EQ(fake.posted(), (QStringList{u"once"_s}));
}

TEST_F(OAuthAccountTest, FailuresGiveNoneOrFalse)
{
    for (const int code : {0, 150, 420, 141})
        EXPECT_EQ(OAuthAccount::initForSocial(code), nullptr) << code;

    FakeOAuthNetwork fake(server, true);
    auto account = signIn(networks().first());
    // The network repeats the status in its answer: a status with the word "error" is a post
    // like any other, so that a retry never posts it twice.
    EXPECT_TRUE(account->post(u"no error here"_s));
    EXPECT_EQ(fake.posted().last(), u"no error here"_s);

    // Transport failures.
    Settings::setValue(u"services/twitterApi"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto unreachable = OAuthAccount::initForSocial(140);
    EXPECT_TRUE(unreachable->verified());
    EXPECT_EQ(unreachable->requestToken(), std::nullopt);
    EXPECT_FALSE(unreachable->accessToken(u"8675309"_s));
    EXPECT_FALSE(unreachable->post(u"status"_s));
    EXPECT_TRUE(log().last().startsWith(u"OAuth request failed: "_s));

    // Answers without the token pair (a form answer is read by its names, in any order).
    FakeHttpServer odd;
    for (const QByteArray& answer : {QByteArray("oauth_token=abc"), QByteArray("oauth_token=&oauth_token_secret=s"),
                                     QByteArray("<html>maintenance</html>")}) {
        odd.on("POST", "/oauth/request_token", cannedAnswer(200, answer));
        odd.on("POST", "/oauth/access_token", cannedAnswer(200, answer));
        Settings::setValue(u"services/twitterApi"_s, odd.baseUrl());
        auto a = OAuthAccount::initForSocial(140);
        a->deleteUserTokens();
        a->loadUserTokens();
        EXPECT_EQ(a->requestToken(), std::nullopt) << answer.toStdString();
        EXPECT_FALSE(a->accessToken(u"1"_s)) << answer.toStdString();
        EXPECT_FALSE(a->verified());
    }
}

TEST_F(OAuthAccountTest, StoredLoginsAndOldArchives)
{
    const Network& twitter = networks().first();
    // A stored text without "&" leaves the account signed out.
    ASSERT_TRUE(Keychain::write(twitter.storageKey, u"no-separator"_s));
    EXPECT_FALSE(OAuthAccount::initForSocial(140)->verified());
    Keychain::remove(twitter.storageKey);

    // The old keyed archive is read under "secret&" + key, moved into the store, and dropped.
    for (const Network& n : networks()) {
        SCOPED_TRACE(n.name);
        Settings::setValue(n.storageKey, KeyedArchives::binary(n.archiveKey, u"OldSecret&Old-Token"_s));
        EXPECT_TRUE(OAuthAccount::initForSocial(n.code)->verified());
        EXPECT_EQ(stored(n.storageKey), u"OldSecret&Old-Token"_s);
        EXPECT_FALSE(Settings::contains(n.storageKey));
    }

    // An archive under another key, or not an archive at all, signs nobody in and stays.
    Settings::setValue(u"yozm"_s, KeyedArchives::xml(u"wrong key"_s, u"a&b"_s));
    Keychain::remove(u"yozm"_s);
    EXPECT_FALSE(OAuthAccount::initForSocial(149)->verified());
    EXPECT_TRUE(Settings::contains(u"yozm"_s));

    // Without configured keys nothing is loaded or saved.
    Settings::remove(u"keys/twitterSecret"_s);
    auto unconfigured = OAuthAccount::initForSocial(140);
    EXPECT_FALSE(unconfigured->verified());
    EXPECT_FALSE(unconfigured->saveUserTokens());
    // Log-out removes the store's entry and the old one.
    auto yozm = OAuthAccount::initForSocial(149);
    Keychain::write(u"yozm"_s, u"s&t"_s);
    yozm->deleteUserTokens();
    EXPECT_EQ(stored(u"yozm"_s), std::nullopt);
    EXPECT_FALSE(Settings::contains(u"yozm"_s));
}

TEST_F(OAuthAccountTest, APostSucceedsOnlyWithA2xxJsonAnswerWithoutErrors)
{
    ASSERT_TRUE(Keychain::write(u"twitter"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    FakeHttpServer network;
    Settings::setValue(u"services/twitterApi"_s, network.baseUrl());
    const struct {
        int status;
        QByteArray body;
        bool posted;
    } cases[] = {
        {200, R"({"id":1,"text":"an error of mine"})", true},
        {201, R"({"id":2})", true},
        {503, R"({"id":3,"text":"queued"})", false},
        {401, "Unauthorized", false},
        {302, R"({"id":4})", false},
        {200, "<html>maintenance, oauth_token=AccessTokenSecret</html>", false},
        {200, R"({"errors":[{"code":187,"message":"Status is a duplicate. AccessTokenSecret"}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        network.on("POST", "/1.1/statuses/update.json", cannedAnswer(c.status, c.body));
        auto account = OAuthAccount::initForSocial(140);
        ASSERT_TRUE(account->verified());
        const qsizetype lines = log().size();
        EXPECT_EQ(account->post(u"status"_s), c.posted);
        if (!c.posted) {
            ASSERT_EQ(log().size(), lines + 1);
            // The status and a short reason: never the answer, which may hold tokens.
            EXPECT_TRUE(log().last().startsWith(u"OAuth Error: status %1"_s.arg(c.status)))
                << log().last().toStdString();
            EXPECT_FALSE(log().last().contains(u"AccessTokenSecret"_s));
            EXPECT_FALSE(log().last().contains(QString::fromUtf8(c.body)));
        }
    }
    // The token answers likewise: a pair under an error status is no pair.
    network.on("POST", "/oauth/request_token", cannedAnswer(500, "oauth_token=a&oauth_token_secret=b"));
    EXPECT_EQ(OAuthAccount::initForSocial(140)->requestToken(), std::nullopt);
    // A 2xx form answer is read by its names, in any order.
    network.on("POST", "/oauth/request_token",
               cannedAnswer(200, "oauth_callback_confirmed=true&oauth_token_secret=b&oauth_token=a"));
    EXPECT_EQ(OAuthAccount::initForSocial(140)->requestToken(), server.baseUrl() + u"/oauth/authorize?oauth_token=a"_s);
}

TEST_F(OAuthAccountTest, SignsAsRfc5849SaysForAnyKeyAndAddress)
{
    // Keys and secrets with characters outside the letters and digits, an address in upper case.
    const QString key = u"key.with-dots_and~"_s;
    const QString secret = u"se&cr+et~x.y/z=%"_s;
    FakeHttpServer network;
    FakeOAuthNetwork fake(network, true);
    fake.setConsumer(key, secret);
    const QString address = u"HTTP://LOCALHOST:%1"_s.arg(network.port());
    pointSocialServicesAt(address);
    Settings::setValue(u"keys/twitterKey"_s, key);
    Settings::setValue(u"keys/twitterSecret"_s, secret);

    auto account = OAuthAccount::initForSocial(140);
    ASSERT_TRUE(account->requestToken()) << fake.refusals().join(u',').toStdString();
    ASSERT_TRUE(account->accessToken(fake.verifier())) << fake.refusals().join(u',').toStdString();
    EXPECT_TRUE(account->post(u"a.b~c&d=e+f 가"_s)) << fake.refusals().join(u',').toStdString();
    EXPECT_EQ(fake.posted(), QStringList{u"a.b~c&d=e+f 가"_s});
    EXPECT_TRUE(fake.refusals().isEmpty());
}

TEST(OAuthSigningTest, NormalisesTheAddressAndKeepsTodaysSignatures)
{
    const struct {
        const char* url;
        const char* base;
    } addresses[] = {
        {"https://api.twitter.com/1.1/statuses/update.json", "https://api.twitter.com/1.1/statuses/update.json"},
        {"HTTPS://API.Twitter.COM:443/oauth/request_token", "https://api.twitter.com/oauth/request_token"},
        {"http://Example.com:80/r%20v/X?id=123#f", "http://example.com/r%20v/X"},
        {"https://www.example.net:8080/?q=1", "https://www.example.net:8080/"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/"},
    };
    for (const auto& a : addresses)
        EXPECT_EQ(OAuthAccount::baseStringUri(QString::fromLatin1(a.url)), QString::fromLatin1(a.base)) << a.url;

    // Today's keys (letters, digits, "-" and "_") and a lower-case address: the base string and
    // the signature are those of the fixed pieces that signed every stored login so far.
    const auto E = [](const QString& t) { return PercentEncoding::encodeComponentAndDots(t); };
    const auto U = [](const QString& t) { return QString::fromLatin1(PercentEncoding::encodeComponent(t)); };
    const QString url = u"https://api.twitter.com/1.1/statuses/update.json"_s;
    const QString nonce = u"0123456789abcdef0123456789abcdef"_s;
    const QString timestamp = u"1318622958"_s;
    const QString token = u"1234-AccessToken"_s;
    const QString tokenSecret = u"AccessTokenSecret"_s;
    const QString status = u"Hello Ladies + Gentlemen, a signed OAuth request! 가"_s;
    for (const QString& consumerKey : {TestKeys::twitterKey, TestKeys::yozmKey}) {
        for (const QString& consumerSecret : {TestKeys::twitterSecret, TestKeys::yozmSecret}) {
            const QString fixed = u"POST&"_s + U(url) + u"&oauth_consumer_key%3D"_s + E(consumerKey)
                + u"%26oauth_nonce%3D"_s + E(nonce) + u"%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D"_s
                + timestamp + u"%26oauth_token%3D"_s + E(token) + u"%26oauth_version%3D1.0%26status%3D"_s
                + U(U(status));
            const QString base = OAuthAccount::signatureBaseString("POST", url,
                                                                   {{u"status"_s, status},
                                                                    {u"oauth_version"_s, u"1.0"_s},
                                                                    {u"oauth_token"_s, token},
                                                                    {u"oauth_timestamp"_s, timestamp},
                                                                    {u"oauth_signature_method"_s, u"HMAC-SHA1"_s},
                                                                    {u"oauth_nonce"_s, nonce},
                                                                    {u"oauth_consumer_key"_s, consumerKey}});
            EXPECT_EQ(base, fixed);
            EXPECT_EQ(OAuthAccount::signature(base, consumerSecret, tokenSecret),
                      Hmac::sha1Base64(fixed, consumerSecret + u'&' + tokenSecret));
        }
    }
}
