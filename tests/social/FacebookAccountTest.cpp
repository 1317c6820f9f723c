#include "SocialTestSupport.h"
#include "platform/PercentEncoding.h"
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
    const std::optional<QString> dialog = account->requestToken();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(
        dialog->startsWith(server.baseUrl() + u"/dialog/oauth?redirect_uri="_s
                           + PercentEncoding::encodeComponentAndDots(server.baseUrl() + u"/yolvi/facebook.php"_s)
                           + u"&scope=publish_stream,offline_access&response_type=token&client_id="_s
                           + TestKeys::facebookClientId + u"&state="_s))
        << dialog->toStdString();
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
        EXPECT_EQ(facebook.posts().at(i).value(u"link"_s), u"https://goo.gl/yolvi"_s);
        EXPECT_EQ(facebook.posts().at(i).size(), 2);
    }
    // The token went in the Authorization header every time, never in an address or a body.
    EXPECT_EQ(facebook.tokenPlaces(), QStringList(facebook.tokenPlaces().size(), u"header"_s));
    for (const FakeHttpRequest& request : server.requests()) {
        EXPECT_FALSE(request.rawTarget.contains(FakeFacebook::token.toUtf8())) << request.rawTarget.toStdString();
        EXPECT_FALSE(request.body.contains(FakeFacebook::token.toUtf8()));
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
    EXPECT_EQ(log().last(), u"Facebook Error: status 400"_s);
    EXPECT_FALSE(FacebookAccount::init()->accessToken(u"any"_s)); // no "id" in the answer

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

TEST_F(FacebookAccountTest, TakesTheTokenOnlyFromTheRedirectOfThisSignIn)
{
    auto account = FacebookAccount::init();
    const QString redirect = server.baseUrl() + u"/yolvi/facebook.php"_s;
    EXPECT_EQ(account->tokenFromRedirect(QUrl(redirect + u"#access_token=T&state="_s)), std::nullopt)
        << "no sign-in started";
    const QString first = QUrl(*account->requestToken()).query(QUrl::FullyDecoded).section(u"state="_s, 1);
    const QString state = QUrl(*account->requestToken()).query(QUrl::FullyDecoded).section(u"state="_s, 1);
    EXPECT_EQ(state.size(), 32);
    EXPECT_NE(state, first) << "each sign-in has a state of its own";
    const QString other = u"http://127.0.0.1:%1/yolvi/facebook.php"_s.arg(closedPort());
    const struct {
        const char* name;
        QString address;
        std::optional<QString> token;
    } cases[] = {
        {"the redirect of this sign-in", redirect + u"#access_token=EAAB&expires_in=0&state="_s + state, u"EAAB"_s},
        {"state first, encoded token", redirect + u"#state="_s + state + u"&access_token=EAA%2Bx%3D%3D"_s,
         u"EAA+x=="_s},
        {"no state", redirect + u"#access_token=EAAB&expires_in=0"_s, std::nullopt},
        {"another sign-in's state", redirect + u"#access_token=EAAB&state="_s + first, std::nullopt},
        {"an empty token", redirect + u"#access_token=&state="_s + state, std::nullopt},
        {"another page of the site", server.baseUrl() + u"/yolvi/other.php#access_token=EAAB&state="_s + state,
         std::nullopt},
        {"a longer path", redirect + u"/x#access_token=EAAB&state="_s + state, std::nullopt},
        {"with a query", redirect + u"?next=1#access_token=EAAB&state="_s + state, std::nullopt},
        {"another port", other + u"#access_token=EAAB&state="_s + state, std::nullopt},
        {"the token in the query", redirect + u"?access_token=EAAB&state="_s + state, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(account->tokenFromRedirect(QUrl(c.address)), c.token) << c.name;
}

TEST_F(FacebookAccountTest, SucceedsOnlyWithA2xxGraphAnswerAndNoRedirectTakesTheToken)
{
    ASSERT_TRUE(Keychain::write(u"facebook"_s, FakeFacebook::token + u'&' + FakeFacebook::userId));
    FakeHttpServer graph;
    Settings::setValue(u"services/facebookGraph"_s, graph.baseUrl());
    const QByteArray feed = (u"/"_s + FakeFacebook::userId + u"/feed"_s).toUtf8();
    expectPostAnswers(
        graph, feed,
        {
            {cannedAnswer(200, R"({"id":"1_2"})"), true},
            {cannedAnswer(503, R"({"id":"1_2"})"), false},
            {cannedAnswer(200, "<html>error</html>"), false},
            {cannedAnswer(200, R"({"error":{"message":"token EAAToken123 expired"}})"), false},
        },
        [] { return FacebookAccount::init(); }, u"message"_s,
        [this](const FakeHttpAnswer&) {
            EXPECT_TRUE(log().last().startsWith(u"Facebook Error: "_s));
            EXPECT_FALSE(log().last().contains(FakeFacebook::token));
        });

    // The user query likewise: the id of an error answer is not a sign-in.
    graph.on("GET", "/me", cannedAnswer(401, R"({"id":"42"})"));
    EXPECT_FALSE(FacebookAccount::init()->accessToken(FakeFacebook::token));
    graph.on("GET", "/me", cannedAnswer(200, R"({"name":"x","id":"42"})"));
    EXPECT_TRUE(FacebookAccount::init()->accessToken(FakeFacebook::token));
}
