#include "SocialTestSupport.h"
#include "core/Song.h"
#include "social/Me2dayAccount.h"
#include "support/KeyedArchives.h"

using namespace Qt::StringLiterals;

class Me2dayAccountTest : public SocialAccountTest {
protected:
    FakeMe2day me2day{server};
    FakeShortener shortener{server};
};

TEST_F(Me2dayAccountTest, SignsInSavesLoadsAndPosts)
{
    auto account = Me2dayAccount::init();
    EXPECT_EQ(account->social(), 150);
    EXPECT_FALSE(account->verified());
    EXPECT_FALSE(account->accessToken()); // before requestToken: nothing is sent
    EXPECT_FALSE(account->accessToken(u"value"_s));
    EXPECT_FALSE(account->post(u"too early"_s));
    EXPECT_EQ(me2day.requestCount(), 0);

    EXPECT_EQ(account->requestToken(), server.baseUrl() + u"/api/start_auth?token="_s + FakeMe2day::oneTimeToken);
    me2day.setAccepted(false);
    EXPECT_FALSE(account->accessToken());
    EXPECT_FALSE(account->verified());
    me2day.setAccepted(true);
    ASSERT_TRUE(account->accessToken());
    EXPECT_TRUE(account->verified());
    ASSERT_TRUE(account->saveUserTokens());
    EXPECT_EQ(stored(u"me2day"_s), FakeMe2day::fullToken + u'&' + FakeMe2day::userId);

    auto song = std::make_shared<Song>();
    song->setName(u"my song"_s);
    song->setArtist(u"the band"_s);
    song->setAlbum(u"first"_s);
    CurrentSong::instance().setSong(song);
    auto later = Me2dayAccount::init();
    ASSERT_TRUE(later->verified());
    const QStringList statuses = trickyStatuses();
    for (const QString& status : statuses)
        EXPECT_TRUE(later->post(status)) << status.toStdString();
    ASSERT_EQ(me2day.posts().size(), statuses.size());
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const QMap<QString, QString>& fields = me2day.posts().at(i);
        EXPECT_EQ(fields.value(u"post[body]"_s), statuses.at(i));
        EXPECT_EQ(fields.value(u"post[tags]"_s), u"nowplaying Yolvi"_s);
        EXPECT_EQ(fields.value(u"icon_url"_s), server.baseUrl() + u"/yolvi/icon_small.png"_s);
        EXPECT_EQ(fields.value(u"callback_url"_s), u"https://goo.gl/yolvi"_s);
        EXPECT_EQ(fields.size(), 5);
    }
    EXPECT_TRUE(me2day.refusals().contains(u"not accepted"_s));
    EXPECT_EQ(me2day.refusals().size(), 1);

    later->deleteUserTokens();
    EXPECT_FALSE(Me2dayAccount::init()->verified());
}

TEST_F(Me2dayAccountTest, BasicCredentialsHaveNoLineBreak)
{
    // A long full token: the header stays one line.
    ASSERT_TRUE(Keychain::write(u"me2day"_s, u"x"_s.repeated(300) + u'&' + FakeMe2day::userId));
    auto account = Me2dayAccount::init();
    ASSERT_TRUE(account->verified());
    EXPECT_FALSE(account->post(u"status"_s)); // the fake knows another token
    const QByteArray header = server.requests().last().header("Authorization");
    EXPECT_EQ(header,
              "Basic " + (FakeMe2day::userId + u":full_auth_token "_s + u"x"_s.repeated(300)).toUtf8().toBase64());
    EXPECT_FALSE(header.contains('\n'));
    EXPECT_EQ(log().last(), u"Me2day Error: status 200, code 1007"_s);
}

TEST_F(Me2dayAccountTest, FailuresAndStoredLogins)
{
    FakeHttpServer odd;
    odd.on("POST", "/api/get_auth_url.json", cannedAnswer(200, R"({"url":"x"})"));
    odd.on("POST", "/api/get_full_auth_token.json", cannedAnswer(200, R"({"user_id":"u"})"));
    Settings::setValue(u"services/me2day"_s, odd.baseUrl());
    EXPECT_EQ(Me2dayAccount::init()->requestToken(), std::nullopt);

    Settings::setValue(u"services/me2day"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_EQ(Me2dayAccount::init()->requestToken(), std::nullopt);

    ASSERT_TRUE(Keychain::write(u"me2day"_s, u"no-separator"_s));
    EXPECT_FALSE(Me2dayAccount::init()->verified());

    Keychain::remove(u"me2day"_s);
    Settings::setValue(u"me2day"_s, KeyedArchives::binary(TestKeys::me2dayKey, u"OldFull&olduser"_s));
    auto account = Me2dayAccount::init();
    EXPECT_TRUE(account->verified());
    EXPECT_EQ(stored(u"me2day"_s), u"OldFull&olduser"_s);
    EXPECT_FALSE(Settings::contains(u"me2day"_s));
    EXPECT_FALSE(account->post(u"status"_s)); // transport failure
}

TEST_F(Me2dayAccountTest, SucceedsOnlyWithA2xxAnswerWithoutCodeAndKeepsTheKeyOnItsSite)
{
    ASSERT_TRUE(Keychain::write(u"me2day"_s, FakeMe2day::fullToken + u'&' + FakeMe2day::userId));
    FakeHttpServer site;
    Settings::setValue(u"services/me2day"_s, site.baseUrl());
    const QByteArray path = (u"/api/create_post/"_s + FakeMe2day::userId + u".json"_s).toUtf8();
    expectPostAnswers(
        site, path,
        {
            {cannedAnswer(200, R"({"post_id":"p1","body":"my \"code\" song"})"), true},
            {cannedAnswer(503, R"({"post_id":"p1"})"), false},
            {cannedAnswer(401, "Unauthorized"), false},
            {cannedAnswer(200, R"({"code":"1007","description":"Authentication failed full0123456789"})"), false},
            {cannedAnswer(200, "<html>점검 중</html>"), false},
        },
        [] { return Me2dayAccount::init(); }, u"status with \"code\""_s,
        [this](const FakeHttpAnswer& answer) {
            if (answer.status == 307)
                return;
            EXPECT_TRUE(log().last().startsWith(u"Me2day Error: status %1"_s.arg(answer.status)))
                << log().last().toStdString();
            EXPECT_FALSE(log().last().contains(FakeMe2day::fullToken));
        });

    site.on("POST", "/api/get_auth_url.json", cannedAnswer(500, R"({"token":"t"})"));
    EXPECT_EQ(Me2dayAccount::init()->requestToken(), std::nullopt);
}
