#include "SocialTestSupport.h"
#include "core/Song.h"
#include "platform/WorkQueue.h"
#include "social/FacebookAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"
#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

TEST(SocialAccountTest, PercentEncodersAndBlankFiller)
{
    struct Case {
        QString text, encoded, forUrl, filled;
    };
    const Case cases[] = {
        {u"a b.c~-_"_s, u"a%20b%2Ec~-_"_s, u"a%20b.c~-_"_s, u"a%20b.c~-_"_s},
        {u"가"_s, u"%EA%B0%80"_s, u"%EA%B0%80"_s, u"가"_s},
        {u"%"_s, u"%25"_s, u"%25"_s, u"%"_s},
        {u"+"_s, u"%2B"_s, u"%2B"_s, u"+"_s},
        {u"a b&c"_s, u"a%20b%26c"_s, u"a%20b%26c"_s, u"a%20b&c"_s},
        {u"':/?#[]@!$&’()*+,;="_s, u"%27%3A%2F%3F%23%5B%5D%40%21%24%26%E2%80%99%28%29%2A%2B%2C%3B%3D"_s,
         u"%27%3A%2F%3F%23%5B%5D%40%21%24%26%E2%80%99%28%29%2A%2B%2C%3B%3D"_s, u"':/?#[]@!$&’()*+,;="_s},
        {u"\"<>{}\n"_s, u"%22%3C%3E%7B%7D%0A"_s, u"%22%3C%3E%7B%7D%0A"_s, u"\"<>{}\n"_s},
        {u"AZaz09"_s, u"AZaz09"_s, u"AZaz09"_s, u"AZaz09"_s},
        {u"😀"_s, u"%F0%9F%98%80"_s, u"%F0%9F%98%80"_s, u"😀"_s},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SocialAccount::percentEncoded(c.text), c.encoded) << c.text.toStdString();
        EXPECT_EQ(SocialAccount::percentEncodedForUrl(c.text), c.forUrl) << c.text.toStdString();
        EXPECT_EQ(SocialAccount::stringByFillingBlanks(c.text), c.filled) << c.text.toStdString();
    }
}

TEST(SocialAccountTest, Base64AndSignature)
{
    const std::pair<QByteArray, QString> base64[] = {
        {"abc", u"YWJj"_s}, {"ab", u"YWI="_s}, {"a", u"YQ=="_s}, {"", QString()},
        {QByteArray(200, '\xff'), QString(u"/"_s.repeated(266) + u"8="_s)},
    };
    for (const auto& [bytes, text] : base64)
        EXPECT_EQ(SocialAccount::base64(bytes), text) << bytes.toStdString();

    // RFC 2202's second HMAC-SHA1 case, and the empty message under the empty key.
    EXPECT_EQ(SocialAccount::SHA1Sign(u"what do ya want for nothing?"_s, u"Jefe"_s), u"7/zfauXrL6LSdBbV8YTfnCWafHk="_s);
    EXPECT_EQ(SocialAccount::SHA1Sign(QString(), QString()), u"+9sdGxiqbAgyS31ktx+3Y3BpDh0="_s);
    EXPECT_EQ(SocialAccount::SHA1Sign(u"가"_s, u"secret&"_s).size(), 28);
}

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
