#include "SocialTestSupport.h"
#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "social/FacebookAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"
#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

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
    account->accessTokenInBackground([&](bool ok) { order.append(ok ? 1 : -1); });
    account->saveUserTokensInBackground([&](bool ok) { order.append(ok ? 2 : -2); });
    account->postInBackground(u"a&b"_s, [&](bool ok) { order.append(ok ? 3 : -3); });
    bool deleted = false;
    account->deleteUserTokensInBackground([&] { deleted = true; });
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
    ASSERT_TRUE(Keychain::write(u"twitter"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    ASSERT_TRUE(Keychain::write(u"me2day"_s, FakeMe2day::fullToken + u'&' + FakeMe2day::userId));
    ASSERT_TRUE(Keychain::write(u"facebook"_s, FakeFacebook::token + u'&' + FakeFacebook::userId));
    auto oauth = OAuthAccount::initForSocial(140);
    auto fb = FacebookAccount::init();
    auto m2 = Me2dayAccount::init();
    auto song = std::make_shared<Song>();
    song->setName(u"n"_s);
    song->setArtist(u"a"_s);

    WorkQueue::setCurrentThreadCancelled(true);
    EXPECT_EQ(oauth->requestToken(), std::nullopt);
    EXPECT_FALSE(oauth->post(u"status"_s));
    EXPECT_EQ(m2->requestToken(), std::nullopt);
    EXPECT_EQ(SocialAccount::getYouTubeShortURL(song), std::nullopt);
    EXPECT_EQ(twitter.requestCount() + me2day.requestCount(), 0);
    EXPECT_TRUE(shortener.longUrls().isEmpty());
    ASSERT_TRUE(fb->verified());
    EXPECT_FALSE(fb->post(u"status"_s));
    EXPECT_EQ(facebook.requestCount(), 0);
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_TRUE(oauth->post(u"status"_s));
    EXPECT_TRUE(fb->post(u"status"_s));
    EXPECT_TRUE(m2->post(u"status"_s));
}
