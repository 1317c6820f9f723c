#include <QJsonDocument>
#include <QUrlQuery>

#include "OpenNetworkFakes.h"
#include "SocialTestSupport.h"
#include "social/MastodonAccount.h"

using namespace Qt::StringLiterals;

class MastodonAccountTest : public SocialAccountTest {
protected:
    // A signed-in account of the fake server, its login stored.
    std::shared_ptr<MastodonAccount> signedIn()
    {
        auto account = MastodonAccount::init();
        EXPECT_TRUE(account->setServer(server.baseUrl()));
        const std::optional<QString> address = account->requestToken();
        EXPECT_TRUE(address);
        const std::optional<QString> code = address ? mastodon.allow(QUrl(*address)) : std::nullopt;
        EXPECT_TRUE(code);
        EXPECT_TRUE(account->accessToken(code));
        EXPECT_TRUE(account->saveUserTokens());
        return account;
    }

    QJsonObject storedLogin() const
    {
        return QJsonDocument::fromJson(stored(u"mastodon"_s).value_or(QString()).toUtf8()).object();
    }

    FakeMastodon mastodon{server};
};

TEST_F(MastodonAccountTest, SignsInWithPkceOnTheServerNamedAndKeepsTheLoginInTheKeyring)
{
    auto account = MastodonAccount::init();
    EXPECT_EQ(account->social(), 500);
    EXPECT_FALSE(account->verified());
    EXPECT_FALSE(account->requestToken()); // no server named yet
    ASSERT_TRUE(account->setServer(server.baseUrl() + u"/"_s));
    const std::optional<QString> address = account->requestToken();
    ASSERT_TRUE(address);
    EXPECT_EQ(mastodon.registrations(), 1);
    const QUrl url(*address);
    const QUrlQuery query(url);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), server.baseUrl() + u"/oauth/authorize"_s);
    EXPECT_EQ(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), u"urn:ietf:wg:oauth:2.0:oob"_s);
    EXPECT_EQ(query.queryItemValue(u"scope"_s, QUrl::FullyDecoded), u"read:accounts write:statuses"_s);
    EXPECT_EQ(query.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    EXPECT_EQ(query.queryItemValue(u"state"_s).size(), 22);
    // The verifier never leaves the machine before the exchange: only its digest is in the address.
    EXPECT_EQ(query.queryItemValue(u"code_challenge"_s).size(), 43);

    const std::optional<QString> code = mastodon.allow(url);
    ASSERT_TRUE(code);
    EXPECT_EQ(account->codeFromPage(QUrl(mastodon.nativePage(*code))), code);
    ASSERT_TRUE(account->accessToken(code));
    EXPECT_TRUE(account->verified());
    ASSERT_TRUE(account->saveUserTokens());
    const QJsonObject login = storedLogin();
    EXPECT_EQ(login.value(u"server"_s).toString(), server.baseUrl());
    EXPECT_EQ(login.value(u"clientId"_s).toString(), u"client-1"_s);
    EXPECT_FALSE(login.value(u"clientSecret"_s).toString().isEmpty());
    EXPECT_EQ(mastodon.liveTokens(), QStringList{login.value(u"token"_s).toString()});
    // Nothing of it in the settings file.
    EXPECT_FALSE(Settings::contains(u"mastodon"_s));
    // The code was good once.
    EXPECT_FALSE(account->accessToken(code));

    auto later = MastodonAccount::init();
    EXPECT_TRUE(later->verified());
    EXPECT_EQ(later->server(), server.baseUrl());
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(login.value(u"token"_s).toString())) << line.toStdString();
}

TEST_F(MastodonAccountTest, TakesTheCodeOnlyFromThisSignInsPageAndExchangesItOnlyWithItsVerifier)
{
    auto account = MastodonAccount::init();
    ASSERT_TRUE(account->setServer(server.baseUrl()));
    EXPECT_FALSE(account->codeFromPage(QUrl(mastodon.nativePage(u"code-0"_s)))); // no sign-in yet
    const QUrl address(account->requestToken().value_or(QString()));
    const QString state = QUrlQuery(address).queryItemValue(u"state"_s);
    const QString base = server.baseUrl();
    struct Page {
        const char* what;
        QString address;
        std::optional<QString> code;
    };
    const QList<Page> pages = {
        {"the server's page", base + u"/oauth/authorize/native?code=abc-123_X"_s, u"abc-123_X"_s},
        {"with this state", base + u"/oauth/authorize/native?code=abc&state="_s + state, u"abc"_s},
        {"another sign-in's state", base + u"/oauth/authorize/native?code=abc&state=other"_s, std::nullopt},
        {"another site", u"http://127.0.0.2:%1/oauth/authorize/native?code=abc"_s.arg(server.port()), std::nullopt},
        {"another port", u"http://127.0.0.1:%1/oauth/authorize/native?code=abc"_s.arg(closedPort()), std::nullopt},
        {"another page", base + u"/@someone/oauth/authorize/native?code=abc"_s, std::nullopt},
        {"no code", base + u"/oauth/authorize/native"_s, std::nullopt},
        {"markup for a code", base + u"/oauth/authorize/native?code=%3Cb%3E"_s, std::nullopt},
    };
    for (const Page& page : pages)
        EXPECT_EQ(account->codeFromPage(QUrl(page.address)), page.code) << page.what;

    // A code given for another challenge (one this sign-in's verifier does not answer) is refused
    // by the server, and nothing is kept.
    QUrlQuery forged(address);
    forged.removeQueryItem(u"code_challenge"_s);
    forged.addQueryItem(u"code_challenge"_s, QString(43, u'A'));
    QUrl other = address;
    other.setQuery(forged);
    const std::optional<QString> code = mastodon.allow(other);
    ASSERT_TRUE(code);
    EXPECT_FALSE(account->accessToken(code));
    EXPECT_EQ(mastodon.refusals(), QStringList{u"verifier"_s});
    EXPECT_FALSE(account->verified());
    EXPECT_FALSE(account->saveUserTokens());
    EXPECT_TRUE(mastodon.liveTokens().isEmpty());
}

TEST_F(MastodonAccountTest, EveryShareHasItsOwnKeyAndARetryOfOneIsOneStatus)
{
    signedIn();
    auto account = MastodonAccount::init();
    const QString text = u"첫눈 - 별빛소녀 #nowplaying"_s;
    ASSERT_TRUE(account->post(text));
    ASSERT_TRUE(account->post(text));
    ASSERT_EQ(mastodon.statuses().size(), 2);
    EXPECT_EQ(mastodon.statuses().at(0).text, text);
    EXPECT_EQ(mastodon.statuses().at(0).idempotencyKey.size(), 32);
    EXPECT_NE(mastodon.statuses().at(0).idempotencyKey, mastodon.statuses().at(1).idempotencyKey);

    // The server made the status but its answer was lost: the post is sent again with its key,
    // and the server makes no second status of it.
    mastodon.dropPostAnswers(1);
    EXPECT_TRUE(account->post(u"lost answer"_s));
    EXPECT_EQ(mastodon.postRequests(), 4);
    ASSERT_EQ(mastodon.statuses().size(), 3);
    EXPECT_EQ(mastodon.statuses().at(2).text, u"lost answer"_s);

    for (const QString& status : trickyStatuses())
        EXPECT_TRUE(account->post(status)) << status.toStdString();
    EXPECT_EQ(mastodon.statuses().last().text, trickyStatuses().last());
}

TEST_F(MastodonAccountTest, AFailedShareRetriedWithItsTextKeepsItsKeyAndAnEditedOneDoesNot)
{
    signedIn();
    auto account = MastodonAccount::init();
    // Both answers lost: the share fails here, though the server made the status.
    mastodon.dropPostAnswers(2);
    EXPECT_FALSE(account->post(u"kept"_s));
    ASSERT_EQ(mastodon.statuses().size(), 1);
    // The user's retry of that share is the same status; the next share of the text is a new one.
    EXPECT_TRUE(account->post(u"kept"_s));
    EXPECT_EQ(mastodon.statuses().size(), 1);
    EXPECT_TRUE(account->post(u"kept"_s));
    EXPECT_EQ(mastodon.statuses().size(), 2);

    // A retry with the text edited is a share of its own: the edit is posted.
    mastodon.dropPostAnswers(2);
    EXPECT_FALSE(account->post(u"first words"_s));
    EXPECT_TRUE(account->post(u"first words, edited"_s));
    ASSERT_EQ(mastodon.statuses().size(), 4);
    EXPECT_EQ(mastodon.statuses().last().text, u"first words, edited"_s);
}

TEST_F(MastodonAccountTest, CountsAsTheServerCountsAndSaysWhatItAnswered)
{
    auto account = signedIn();
    const QString link = u"https://music.example/search?q="_s + QString(120, u'a');
    struct Case {
        const char* what;
        QString text;
        int length;
    };
    const QList<Case> cases = {
        {"Hangul", u"첫눈"_s, 2},
        {"a long link as 23", u"듣는 중 "_s + link, 5 + 23},
        {"a link before a full stop", link + u"."_s, 24},
        {"a mention without its server", u"@yolvi@mastodon.example hi"_s, 9},
        {"an e-mail address is no mention", u"a@b.example"_s, 11},
        {"one family emoji", u"👨‍👩‍👧‍👦"_s, 1},
        {"a syllable of three jamo", u"\u1100\u1161\u11A8"_s, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(account->statusLength(c.text), c.length) << c.what;
    EXPECT_EQ(account->statusLimit(), 500);

    // 470 syllables and a long link: 571 code units, 494 as the server counts.
    const QString fits = QString(470, u'가') + u' ' + link;
    EXPECT_EQ(account->statusLength(fits), 494);
    EXPECT_TRUE(account->statusFits(fits));
    EXPECT_TRUE(account->post(fits));
    const QString tooLong = QString(501, u'가');
    EXPECT_FALSE(account->statusFits(tooLong));
    EXPECT_FALSE(account->post(tooLong));
    EXPECT_EQ(account->lastFailure(), u"Validation failed: Text character limit of 500 exceeded (상태 422)"_s);

    // A server configured otherwise is counted its way.
    mastodon.setLimits(1000, 30);
    auto other = signedIn();
    EXPECT_EQ(other->statusLimit(), 1000);
    EXPECT_EQ(other->statusLength(link), 30);
    EXPECT_EQ(MastodonAccount::init()->statusLimit(), 1000);
}

TEST_F(MastodonAccountTest, LogoutRevokesTheTokenAndForgetsIt)
{
    signedIn();
    const QString token = storedLogin().value(u"token"_s).toString();
    auto account = MastodonAccount::init();
    ASSERT_TRUE(account->deleteUserTokens());
    EXPECT_EQ(mastodon.revokedTokens(), QStringList{token});
    EXPECT_TRUE(mastodon.liveTokens().isEmpty());
    EXPECT_FALSE(stored(u"mastodon"_s));
    EXPECT_FALSE(MastodonAccount::init()->verified());
    EXPECT_TRUE(account->lastFailure().isEmpty());

    // A server that does not revoke: the login is forgotten all the same, and its answer noted.
    signedIn();
    server.onRequest("POST", "/oauth/revoke",
                     [](const FakeHttpRequest&) { return cannedAnswer(503, R"({"error":"Service unavailable"})"); });
    auto refused = MastodonAccount::init();
    EXPECT_TRUE(refused->deleteUserTokens());
    EXPECT_FALSE(stored(u"mastodon"_s));
    EXPECT_EQ(refused->lastFailure(), u"Service unavailable (상태 503)"_s);
}

TEST_F(MastodonAccountTest, ServerAddressesAreHttpsOriginsOnly)
{
    struct Case {
        QString typed;
        std::optional<QString> origin;
    };
    const QList<Case> cases = {
        {u"mastodon.social"_s, u"https://mastodon.social"_s},
        {u"  HTTPS://Mastodon.Social/ "_s, u"https://mastodon.social"_s},
        {u"https://social.example:8443"_s, u"https://social.example:8443"_s},
        {u"https://social.example:443/"_s, u"https://social.example"_s},
        {u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080"_s},
        {u"http://localhost:3000/"_s, u"http://localhost:3000"_s},
        {u"http://mastodon.social"_s, std::nullopt},
        {u"http://127.0.0.1.example.com"_s, std::nullopt},
        {u"ftp://mastodon.social"_s, std::nullopt},
        {u"https://user:pass@mastodon.social"_s, std::nullopt},
        {u"https://mastodon.social/@yolvi"_s, std::nullopt},
        {u"https://mastodon.social?x=1"_s, std::nullopt},
        {u"https://mastodon.social#top"_s, std::nullopt},
        {u"https://"_s, std::nullopt},
        {u"masto don.social"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocialAccount::serverOrigin(c.typed), c.origin) << c.typed.toStdString();

    auto account = MastodonAccount::init();
    EXPECT_FALSE(account->setServer(u"http://mastodon.social"_s));
    EXPECT_TRUE(account->lastFailure().contains(u"https"_s)) << account->lastFailure().toStdString();
    EXPECT_FALSE(account->requestToken());
    EXPECT_TRUE(server.requests().isEmpty());
}
