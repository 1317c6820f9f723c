#include "SocialTestSupport.h"
#include "core/Song.h"
#include "social/FacebookAccount.h"
#include "support/KeyedArchives.h"

using namespace Qt::StringLiterals;

class FacebookAccountTest : public SocialAccountTest {
protected:
    void SetUp() override
    {
        SocialAccountTest::SetUp();
        auto song = std::make_shared<Song>();
        song->setName(u"첫눈"_s);
        song->setArtist(u"별빛소녀"_s);
        song->setAlbum(u"겨울"_s);
        CurrentSong::instance().setSong(song);
    }

    FakeFacebook facebook{server};
    FakeShortener shortener{server};
};

TEST_F(FacebookAccountTest, SignsInSavesLoadsAndPostsWithTheSongsLink)
{
    auto account = FacebookAccount::init();
    EXPECT_EQ(account->social(), 420);
    EXPECT_FALSE(account->verified());
    EXPECT_FALSE(account->post(u"too early"_s));
    EXPECT_EQ(account->requestToken(),
              server.baseUrl() + u"/dialog/oauth?redirect_uri="_s + server.baseUrl()
                  + u"/yolvi/facebook.php&scope=publish_stream,offline_access&response_type=token&client_id="_s
                  + TestKeys::facebookClientId);
    EXPECT_FALSE(account->accessToken(std::nullopt));
    EXPECT_EQ(facebook.requestCount(), 0);

    EXPECT_FALSE(account->accessToken(u"wrong token"_s));
    EXPECT_FALSE(account->verified());
    ASSERT_TRUE(account->accessToken(FakeFacebook::token));
    EXPECT_TRUE(account->verified());
    ASSERT_TRUE(account->saveUserTokens());
    EXPECT_EQ(stored(u"facebook"_s), FakeFacebook::token + u'&' + FakeFacebook::userId);

    auto later = FacebookAccount::init();
    ASSERT_TRUE(later->verified());
    QStringList statuses = trickyStatuses();
    for (const QString& status : statuses)
        EXPECT_TRUE(later->post(status)) << status.toStdString();
    ASSERT_EQ(facebook.posts().size(), statuses.size());
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(facebook.posts().at(i).value(u"message"_s), statuses.at(i));
        EXPECT_EQ(facebook.posts().at(i).value(u"link"_s), u"http://goo.gl/yolvi"_s);
        EXPECT_EQ(facebook.posts().at(i).size(), 3);
    }
    EXPECT_EQ(shortener.longUrls().first(),
              server.baseUrl() + u"/results?search_query=%EC%B2%AB%EB%88%88+%EB%B3%84%EB%B9%9B%EC%86%8C%EB%85%80"_s);

    // Without a current song the post goes without a link.
    CurrentSong::instance().setSong(nullptr);
    EXPECT_TRUE(later->post(u"no song"_s));
    EXPECT_FALSE(facebook.posts().last().contains(u"link"_s));

    later->deleteUserTokens();
    EXPECT_FALSE(FacebookAccount::init()->verified());
}

TEST_F(FacebookAccountTest, FailuresGiveFalse)
{
    auto account = FacebookAccount::init();
    ASSERT_TRUE(account->accessToken(FakeFacebook::token));

    // The network refuses: the answer's error member is logged.
    FakeHttpServer refusing;
    refusing.on("POST", (u"/"_s + FakeFacebook::userId + u"/feed"_s).toUtf8(),
                cannedAnswer(400, R"({"error":{"message":"(#341) Feed action request limit reached"}})"));
    refusing.on("GET", "/me", cannedAnswer(200, R"({"name":"no id here"})"));
    Settings::setValue(u"services/facebookGraph"_s, refusing.baseUrl());
    auto limited = FacebookAccount::init();
    ASSERT_TRUE(account->saveUserTokens());
    limited->loadUserTokens();
    ASSERT_TRUE(limited->verified());
    EXPECT_FALSE(limited->post(u"status"_s));
    EXPECT_TRUE(log().last().startsWith(u"Facebook Error: "_s));
    EXPECT_FALSE(FacebookAccount::init()->accessToken(u"any"_s));  // no "id" in the answer

    Settings::setValue(u"services/facebookGraph"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto unreachable = FacebookAccount::init();
    EXPECT_FALSE(unreachable->post(u"status"_s));
    EXPECT_FALSE(unreachable->accessToken(FakeFacebook::token));

    // No application id: no dialog address.
    Settings::remove(u"keys/facebookClientId"_s);
    EXPECT_EQ(FacebookAccount::init()->requestToken(), std::nullopt);
}

TEST_F(FacebookAccountTest, StoredLoginsAndOldArchives)
{
    ASSERT_TRUE(Keychain::write(u"facebook"_s, u"token-without-id"_s));
    EXPECT_FALSE(FacebookAccount::init()->verified());
    Keychain::remove(u"facebook"_s);

    Settings::setValue(u"facebook"_s, KeyedArchives::xml(TestKeys::facebookSecret, u"OldToken&42"_s, true));
    EXPECT_TRUE(FacebookAccount::init()->verified());
    EXPECT_EQ(stored(u"facebook"_s), u"OldToken&42"_s);
    EXPECT_FALSE(Settings::contains(u"facebook"_s));

    Settings::remove(u"keys/facebookSecret"_s);
    EXPECT_FALSE(FacebookAccount::init()->verified());
}
