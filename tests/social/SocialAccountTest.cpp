/*
 * Checks the account classes in this process, first the bare base class and then the networks'
 * accounts against local fakes on one HTTP server. Sign-ins come from the test keyring and service
 * addresses from the settings, so a test prepares those two, calls an account and then looks at
 * what the fake received. The tests cover three rules: background operations run in order and
 * answer on the main thread, a cancelled thread sends no requests where the flag is looked at, and
 * services that carry credentials are refused over plain http.
 */
#include "SocialTestSupport.h"
#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "social/FacebookAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"
#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

// A plain TEST without the fixture, so no fake server stands behind it: each operation has to fail
// by its own default. The fast share switch is the one thing here that the bare object keeps.
TEST(SocialAccountTest, BareAccountServesNoNetwork)
{
    auto account = std::make_shared<SocialAccount>();
    EXPECT_EQ(account->social(), 0);
    EXPECT_FALSE(account->verified());
    EXPECT_FALSE(account->fastShare());
    account->setFastShare(true);
    EXPECT_TRUE(account->fastShare());
    EXPECT_EQ(account->requestToken(), std::nullopt);
    EXPECT_FALSE(account->accessToken());
    EXPECT_FALSE(account->accessToken(u"code"_s));
    EXPECT_FALSE(account->post(u"status"_s));
    EXPECT_FALSE(account->saveUserTokens());
}

class SocialAccountBackgroundTest : public SocialAccountTest {};

TEST_F(SocialAccountBackgroundTest, OperationsRunOnTheWorkerAndAnswerOnTheMainThread)
{
    FakeMe2day me2day(server);
    FakeShortener shortener(server);
    std::shared_ptr<SocialAccount> account = Me2dayAccount::init();

    bool called = false;
    std::optional<QString> address;
    QThread* callbackThread = nullptr;
    // The callbacks write to locals of this test by reference, so the test has to wait for each
    // answer before it returns.
    account->requestTokenInBackground([&](std::optional<QString> result) {
        address = result;
        callbackThread = QThread::currentThread();
        called = true;
    });
    waitFor(called);
    ASSERT_TRUE(called);
    EXPECT_EQ(callbackThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(address, server.baseUrl() + u"/api/start_auth?token="_s + FakeMe2day::oneTimeToken);

    // Asked in a row, they run in that order; the account lives until the last answer even when
    // its owner lets go at once.
    QList<int> order;
    // The exchange builds on the one-time token that the request above fetched. Each callback
    // appends its number, negated on failure, so one comparison with {1, 2, 3} proves both the
    // order and the success.
    account->accessTokenInBackground([&](bool ok) { order.append(ok ? 1 : -1); });
    account->saveUserTokensInBackground([&](bool ok) { order.append(ok ? 2 : -2); });
    account->postInBackground(u"a&b"_s, [&](bool ok) { order.append(ok ? 3 : -3); });
    bool deleted = false;
    // Asked last, so once its answer is in, the three before it have answered too. The flag takes
    // the result itself, so a removal that failed also leaves it false.
    account->deleteUserTokensInBackground([&](bool removed) { deleted = removed; });
    account.reset();
    waitFor(deleted);
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));
    EXPECT_TRUE(deleted);
    ASSERT_EQ(me2day.posts().size(), 1);
    EXPECT_EQ(me2day.posts().first().value(u"post[body]"_s), u"a&b"_s);
    EXPECT_EQ(stored(u"me2day"_s), std::nullopt);
}

TEST_F(SocialAccountBackgroundTest, TheCancelFlagStopsTheRequestsThatLookAtIt)
{
    FakeOAuthNetwork twitter(server, true);
    FakeFacebook facebook(server);
    FakeMe2day me2day(server);
    FakeShortener shortener(server);
    // The sign-ins are written straight to the keyring, so no login request disturbs the counts
    // below. The order of the parts differs: Twitter's entry is secret&token, the other two are
    // token&user id.
    ASSERT_TRUE(Keychain::write(u"twitter"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    ASSERT_TRUE(Keychain::write(u"me2day"_s, FakeMe2day::fullToken + u'&' + FakeMe2day::userId));
    ASSERT_TRUE(Keychain::write(u"facebook"_s, FakeFacebook::token + u'&' + FakeFacebook::userId));
    auto oauth = OAuthAccount::initForSocial(140);
    auto fb = FacebookAccount::init();
    auto m2 = Me2dayAccount::init();
    auto song = std::make_shared<Song>();
    song->setName(u"n"_s);
    song->setArtist(u"a"_s);

    // The flag belongs to the thread. The calls below are the direct ones, not the background
    // ones, so they run on this thread and see it.
    WorkQueue::setCurrentThreadCancelled(true);
    EXPECT_EQ(oauth->requestToken(), std::nullopt);
    EXPECT_FALSE(oauth->post(u"status"_s));
    EXPECT_EQ(m2->requestToken(), std::nullopt);
    EXPECT_EQ(SocialAccount::youTubeShortLink(song), std::nullopt);
    EXPECT_EQ(twitter.requestCount() + me2day.requestCount(), 0);
    EXPECT_TRUE(shortener.longUrls().isEmpty());
    // The login is still known under the flag, so the failed post that follows comes from the
    // cancelling and not from a missing sign-in.
    ASSERT_TRUE(fb->verified());
    EXPECT_FALSE(fb->post(u"status"_s));
    EXPECT_EQ(facebook.requestCount(), 0);
    WorkQueue::setCurrentThreadCancelled(false);
    // With the flag down the same accounts post, which shows that cancelling left nothing behind
    // in them.
    EXPECT_TRUE(oauth->post(u"status"_s));
    EXPECT_TRUE(fb->post(u"status"_s));
    EXPECT_TRUE(m2->post(u"status"_s));
}

class CredentialServiceTest : public SocialAccountTest {};

TEST_F(CredentialServiceTest, ServicesThatCarryCredentialsTakeHttpsOnly)
{
    FakeOAuthNetwork twitter(server, true);
    FakeOAuthNetwork yozm(server, false);
    FakeFacebook facebook(server);
    FakeMe2day me2day(server);
    FakeShortener shortener(server);
    ASSERT_TRUE(Keychain::write(u"twitter"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    ASSERT_TRUE(Keychain::write(u"yozm"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    ASSERT_TRUE(Keychain::write(u"facebook"_s, FakeFacebook::token + u'&' + FakeFacebook::userId));
    ASSERT_TRUE(Keychain::write(u"me2day"_s, FakeMe2day::fullToken + u'&' + FakeMe2day::userId));
    // Makes a new account at each call, so that an answer can't rest on an address an earlier
    // account had read.
    const auto account = [](int social) -> std::shared_ptr<SocialAccount> {
        switch (social) {
        case SocialFacebook:
            return FacebookAccount::init();
        case SocialMe2day:
            return Me2dayAccount::init();
        default:
            return OAuthAccount::initForSocial(social);
        }
    };
    const struct {
        const char* key;
        int social;
    } services[] = {{"twitterApi", 140},    {"twitterMain", 140}, {"daumApi", 149}, {"facebookMain", 420},
                    {"facebookGraph", 420}, {"appSite", 420},     {"me2day", 150}};
    for (const auto& service : services) {
        SCOPED_TRACE(service.key);
        const QString setting = u"services/"_s + QString::fromLatin1(service.key);
        const QVariant before = Settings::value(setting);
        // Loopback addresses are the machine itself (the tests' fakes): they pass.
        for (const QString& local : {server.baseUrl(), u"http://localhost:%1"_s.arg(server.port()),
                                     u"http://[::1]:%1"_s.arg(server.port()), u"https://example.test"_s}) {
            Settings::setValue(setting, local);
            EXPECT_EQ(account(service.social)->insecureService(), std::nullopt) << local.toStdString();
        }
        Settings::setValue(setting, u"http://example.test"_s);
        const auto insecure = account(service.social);
        EXPECT_EQ(insecure->insecureService(), setting);
        EXPECT_TRUE(SocialAccount::insecureServiceMessage(setting).contains(setting));
        EXPECT_TRUE(SocialAccount::insecureServiceMessage(setting).contains(u"https"_s));
        EXPECT_EQ(insecure->requestToken(), std::nullopt);
        // Posting is checked just for the four settings in this list. For twitterMain,
        // facebookMain and appSite the refused requestToken above is the whole check.
        if (QByteArrayView("twitterApi daumApi facebookGraph me2day").contains(service.key)) {
            EXPECT_FALSE(insecure->post(u"status"_s));
        }
        // Puts the fake's address back, so that in the next round a single setting is insecure and
        // insecureService() can name no other.
        Settings::setValue(setting, before);
    }
    // Services that carry no credential may stay on http.
    Settings::setValue(u"services/youtube"_s, u"http://www.youtube.com"_s);
    Settings::setValue(u"services/shortener"_s, u"http://shortener.example.test"_s);
    EXPECT_EQ(OAuthAccount::initForSocial(140)->insecureService(), std::nullopt);
}
