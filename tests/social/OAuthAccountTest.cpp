#include "SocialTestSupport.h"
#include "social/OAuthAccount.h"
#include "support/KeyedArchives.h"

using namespace Qt::StringLiterals;

namespace {

struct Network {
    const char* name;
    int code;
    QString storageKey;
    QString authorizePage;  // path and query before the token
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
    // An answer that repeats a status with the word "error" counts as a failure.
    EXPECT_FALSE(account->post(u"no error here"_s));
    EXPECT_TRUE(log().last().startsWith(u"OAuth Error: "_s)) << log().join(u'\n').toStdString();

    // Transport failures.
    Settings::setValue(u"services/twitterApi"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto unreachable = OAuthAccount::initForSocial(140);
    EXPECT_TRUE(unreachable->verified());
    EXPECT_EQ(unreachable->requestToken(), std::nullopt);
    EXPECT_FALSE(unreachable->accessToken(u"8675309"_s));
    EXPECT_FALSE(unreachable->post(u"status"_s));
    EXPECT_TRUE(log().last().startsWith(u"OAuth request failed: "_s));

    // Answers without the token pair.
    FakeHttpServer odd;
    for (const QByteArray& answer : {QByteArray("oauth_token=abc"), QByteArray("oauth_token_secret=s&oauth_token=t"),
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
