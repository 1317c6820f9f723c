/*
 * Takes BlueskyAccount through sign-in, posting, token renewal and logout against a fake service
 * on the fixture's server. An account signs in and saves its login to the store, and a new object
 * from init reads it back, so several tests sign in once and go on with a second object, as a
 * restarted program would. The fake keeps track of sessions, refreshes, refusals and records, and
 * the tests compare these with what the account reports and what is stored.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "OpenNetworkFakes.h"
#include "SocialTestSupport.h"
#include "social/BlueskyAccount.h"

using namespace Qt::StringLiterals;

class BlueskyAccountTest : public SocialAccountTest {
protected:
    // Leaves a saved login in the store; several callers drop the returned object and need only
    // that. EXPECT is used because GoogleTest's ASSERT macros work only in functions that return
    // void.
    std::shared_ptr<BlueskyAccount> signedIn()
    {
        auto account = BlueskyAccount::init();
        EXPECT_TRUE(account->signIn(FakeBluesky::handle, FakeBluesky::appPassword, server.baseUrl()));
        EXPECT_TRUE(account->saveUserTokens());
        return account;
    }

    // Gives an empty object when nothing is stored, so a missing login shows up as empty fields in
    // the comparisons.
    QJsonObject storedLogin() const
    {
        return QJsonDocument::fromJson(stored(u"bluesky"_s).value_or(QString()).toUtf8()).object();
    }

    FakeBluesky bluesky{server};
};

TEST_F(BlueskyAccountTest, SignsInWithAnAppPasswordAndPostsHangulWithLinkFacetsAtByteOffsets)
{
    auto account = BlueskyAccount::init();
    EXPECT_EQ(account->social(), 300);
    EXPECT_FALSE(account->verified());
    // A leading "@" and capitals are accepted, and the stored handle is still the one the fake
    // knows.
    ASSERT_TRUE(account->signIn(u"@Yolvi.BSky.Social"_s, FakeBluesky::appPassword, server.baseUrl()));
    ASSERT_TRUE(account->saveUserTokens());
    const QJsonObject login = storedLogin();
    EXPECT_EQ(login.value(u"service"_s).toString(), server.baseUrl());
    EXPECT_EQ(login.value(u"did"_s).toString(), FakeBluesky::did);
    EXPECT_EQ(login.value(u"handle"_s).toString(), FakeBluesky::handle);
    EXPECT_EQ(login.value(u"refreshJwt"_s).toString(), bluesky.liveRefreshToken());
    // The app password is not kept anywhere.
    EXPECT_FALSE(stored(u"bluesky"_s)->contains(FakeBluesky::appPassword));

    // No signIn on this object: what the post needs has to come from the stored login.
    auto later = BlueskyAccount::init();
    ASSERT_TRUE(later->verified());
    const QString text = u"첫눈 - 별빛소녀 https://goo.gl/yolvi 🎵 (https://music.example/a_(b))."_s;
    ASSERT_TRUE(later->post(text));
    ASSERT_EQ(bluesky.records().size(), 1);
    const QJsonObject record = bluesky.records().first();
    EXPECT_EQ(record.value(u"text"_s).toString(), text);
    EXPECT_TRUE(record.value(u"createdAt"_s).toString().endsWith(u'Z'));
    const QJsonArray facets = record.value(u"facets"_s).toArray();
    ASSERT_EQ(facets.size(), 2);
    // "첫눈 - 별빛소녀 " is 10 characters and 22 bytes of UTF-8: six syllables of three bytes each.
    const QJsonObject first = facets.at(0).toObject();
    EXPECT_EQ(first.value(u"index"_s).toObject().value(u"byteStart"_s).toInt(), 22);
    // The address is 20 ASCII characters, so it ends at 22 + 20 = 42. byteEnd is one past the last
    // byte.
    EXPECT_EQ(first.value(u"index"_s).toObject().value(u"byteEnd"_s).toInt(), 42);
    EXPECT_EQ(first.value(u"features"_s).toArray().first().toObject().value(u"uri"_s).toString(),
              u"https://goo.gl/yolvi"_s);
    // After the note (4 bytes), a space and "(": the address keeps its own brackets, not the outer ones.
    const QJsonObject second = facets.at(1).toObject();
    EXPECT_EQ(second.value(u"index"_s).toObject().value(u"byteStart"_s).toInt(), 49);
    EXPECT_EQ(second.value(u"features"_s).toArray().first().toObject().value(u"uri"_s).toString(),
              u"https://music.example/a_(b)"_s);
    EXPECT_TRUE(bluesky.refusals().isEmpty()) << bluesky.refusals().join(u", "_s).toStdString();

    // Without an address or a tag, no facets.
    ASSERT_TRUE(later->post(u"가사 없음"_s));
    EXPECT_FALSE(bluesky.records().last().contains(u"facets"_s));

    // Hashtags become tag facets, at byte offsets too; "#1" and an address's "#" do not.
    ASSERT_TRUE(later->post(u"#nowplaying 첫눈 #별빛소녀, #1 https://a.example/#x"_s));
    QStringList tags;
    for (const QJsonValue& value : bluesky.records().last().value(u"facets"_s).toArray()) {
        const QJsonObject feature = value.toObject().value(u"features"_s).toArray().first().toObject();
        const QJsonObject index = value.toObject().value(u"index"_s).toObject();
        // The address has a facet in the same array, so the type is checked before a tag is
        // listed.
        if (feature.value(u"$type"_s).toString() == u"app.bsky.richtext.facet#tag"_s)
            tags.append(u"%1 %2-%3"_s.arg(feature.value(u"tag"_s).toString())
                            .arg(index.value(u"byteStart"_s).toInt())
                            .arg(index.value(u"byteEnd"_s).toInt()));
    }
    // The range takes in the "#", the tag value does not. "#nowplaying " is 12 bytes and "첫눈 " is
    // 7, so the second tag starts at 19. Its "#" and four syllables make 13 bytes, so it ends at
    // 32, before the comma.
    EXPECT_EQ(tags, (QStringList{u"nowplaying 0-11"_s, u"별빛소녀 19-32"_s}));
}

TEST_F(BlueskyAccountTest, NeverSendsWhatIsNotAnAppPasswordOrAHandle)
{
    struct Case {
        const char* what;
        QString handle;
        QString password;
        QString service;
    };
    const QList<Case> cases = {
        {"the account password", FakeBluesky::handle, FakeBluesky::accountPassword, server.baseUrl()},
        {"an app password in capitals", FakeBluesky::handle, FakeBluesky::appPassword.toUpper(), server.baseUrl()},
        {"no password", FakeBluesky::handle, QString(), server.baseUrl()},
        {"no handle", QString(), FakeBluesky::appPassword, server.baseUrl()},
        {"a handle with a space", u"yolvi bsky.social"_s, FakeBluesky::appPassword, server.baseUrl()},
        {"a handle without a domain", u"yolvi"_s, FakeBluesky::appPassword, server.baseUrl()},
        {"a plain http service", FakeBluesky::handle, FakeBluesky::appPassword, u"http://bsky.example"_s},
        {"a service with a path", FakeBluesky::handle, FakeBluesky::appPassword, server.baseUrl() + u"/xrpc"_s},
    };
    for (const Case& c : cases) {
        auto account = BlueskyAccount::init();
        EXPECT_FALSE(account->signIn(c.handle, c.password, c.service)) << c.what;
        EXPECT_FALSE(account->lastFailure().isEmpty()) << c.what;
        EXPECT_FALSE(account->verified()) << c.what;
    }
    // Each of these was refused by the account itself, before a request went out.
    EXPECT_TRUE(server.requests().isEmpty());

    // A wrong app password goes to the service, which says why it refused.
    auto account = BlueskyAccount::init();
    // This one has the form of an app password, so it passes the local check and reaches the
    // service. The failure text joins the service's own message with the HTTP status.
    EXPECT_FALSE(account->signIn(FakeBluesky::handle, u"zzzz-zzzz-zzzz-zzzz"_s, server.baseUrl()));
    EXPECT_EQ(account->lastFailure(), u"Invalid identifier or password (상태 401)"_s);
    EXPECT_FALSE(account->saveUserTokens());
    EXPECT_FALSE(stored(u"bluesky"_s));
}

TEST_F(BlueskyAccountTest, AnExpiredTokenIsRefreshedAndTheNewPairKeptWithoutSigningInAgain)
{
    signedIn();
    const QString firstRefresh = bluesky.liveRefreshToken();
    auto account = BlueskyAccount::init();
    // The account learns of this only from the refusal of its post. It then refreshes once, stores
    // the new pair and sends the post again, which leaves a single record.
    bluesky.expireAccessTokens();
    ASSERT_TRUE(account->post(u"after a while"_s));
    EXPECT_EQ(bluesky.refusals(), QStringList{u"expired"_s});
    EXPECT_EQ(bluesky.refreshes(), 1);
    EXPECT_EQ(bluesky.sessionsCreated(), 1);
    EXPECT_EQ(bluesky.spentRefreshTokens(), QStringList{firstRefresh});
    EXPECT_EQ(storedLogin().value(u"refreshJwt"_s).toString(), bluesky.liveRefreshToken());
    EXPECT_EQ(bluesky.records().size(), 1);

    // The next start uses the stored pair: no refresh, no sign-in.
    ASSERT_TRUE(BlueskyAccount::init()->post(u"next start"_s));
    EXPECT_EQ(bluesky.refreshes(), 1);
    EXPECT_EQ(bluesky.sessionsCreated(), 1);
}

// The access token's own expiry (its JWT's "exp") is read before a post: one that has expired or
// is about to is renewed first, so that no post is sent to be refused.
TEST_F(BlueskyAccountTest, ATokenThatExpiresSoonIsRenewedBeforeThePost)
{
    // Lifetimes are in seconds. A token given exactly renewalMarginSeconds is renewed too, so the
    // margin includes its end.
    const struct {
        const char* what;
        int lifetime;
        int refreshes;
    } cases[] = {
        {"two hours left", 7200, 0},
        {"a minute left", 60, 1},
        {"within the margin", BlueskyAccount::renewalMarginSeconds, 1},
        {"expired", -10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before signedIn, because it decides the expiry of the token that the sign-in
        // receives.
        bluesky.setAccessLifetime(c.lifetime);
        signedIn();
        auto account = BlueskyAccount::init();
        // The fake lives through all the cases and its count goes on, so only the difference from
        // here belongs to this case. The request list is emptied for the same reason.
        const int refreshes = bluesky.refreshes();
        server.clearRequests();
        // Tokens issued from here on last two hours, so a renewed one is good for the post.
        bluesky.setAccessLifetime(7200);
        ASSERT_TRUE(account->post(u"now"_s));
        EXPECT_EQ(bluesky.refreshes() - refreshes, c.refreshes);
        int posts = 0;
        for (const FakeHttpRequest& request : server.requests())
            posts += request.path == "/xrpc/com.atproto.repo.createRecord";
        EXPECT_EQ(posts, 1) << "no post refused for its token";
        EXPECT_TRUE(bluesky.refusals().isEmpty()) << bluesky.refusals().join(u", "_s).toStdString();
        EXPECT_EQ(storedLogin().value(u"refreshJwt"_s).toString(), bluesky.liveRefreshToken());
    }
}

TEST_F(BlueskyAccountTest, ARefreshTokenThatIsSpentEndsTheLoginWithoutAnotherSignIn)
{
    signedIn();
    // Both objects hold the same refresh token, which works only once. The first renewal spends it
    // and stores a new pair, but the second object still holds the old one, so its renewal is
    // refused and its login ends.
    auto first = BlueskyAccount::init();
    auto second = BlueskyAccount::init(); // the same stored pair
    bluesky.expireAccessTokens();
    ASSERT_TRUE(first->post(u"renews"_s));
    // The second one's refresh token was spent by the first one's renewal.
    EXPECT_FALSE(second->post(u"cannot renew"_s));
    EXPECT_FALSE(second->verified());
    EXPECT_EQ(second->lastFailure(), u"Token has been revoked (상태 400)"_s);
    EXPECT_EQ(bluesky.sessionsCreated(), 1);
    EXPECT_EQ(bluesky.records().size(), 1);
}

TEST_F(BlueskyAccountTest, TheLimitIs300GraphemesAnd3000Bytes)
{
    auto account = BlueskyAccount::init();
    const QString family = u"👨‍👩‍👧‍👦"_s; // one grapheme of 25 bytes
    struct Case {
        const char* what;
        QString text;
        int length;
        bool fits;
    };
    // The two limits are tested apart. 120 families make 120 * 25 = 3000 bytes and fit; 121 make
    // 3025 and do not, though both are far below 300 graphemes. In the last case three jamo of
    // three bytes each form one syllable, so the text has 300 graphemes and 2700 bytes and fits.
    const QList<Case> cases = {
        {"300 syllables", QString(300, u'가'), 300, true},
        {"301 syllables", QString(301, u'가'), 301, false},
        {"a link counts as written", u"https://goo.gl/yolvi"_s, 20, true},
        {"120 families: 3000 bytes", family.repeated(120), 120, true},
        {"121 families: over 3000 bytes", family.repeated(121), 121, false},
        {"jamo make one syllable each", u"\u1100\u1161\u11A8"_s.repeated(300), 300, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(account->statusLength(c.text), c.length) << c.what;
        EXPECT_EQ(account->statusFits(c.text), c.fits) << c.what;
    }
    EXPECT_EQ(account->statusLimit(), 300);

    auto poster = signedIn();
    EXPECT_TRUE(poster->post(QString(300, u'가')));
    // post applies the limit itself, so a caller that skipped statusFits still gets a refusal with
    // a reason.
    EXPECT_FALSE(poster->post(QString(301, u'가')));
    EXPECT_TRUE(poster->lastFailure().contains(u"300 graphemes"_s)) << poster->lastFailure().toStdString();
}

TEST_F(BlueskyAccountTest, LogoutEndsTheSessionWithTheRefreshTokenAndForgetsIt)
{
    signedIn();
    // Read before the logout, since the fake has no live token afterwards. An empty string would
    // also make the log check below fail, as it is contained in every line.
    const QString refreshToken = bluesky.liveRefreshToken();
    auto account = BlueskyAccount::init();
    // Works on both sides: the service gets the refresh token to end the session, and the stored
    // login is removed, so a new object starts unverified.
    ASSERT_TRUE(account->deleteUserTokens());
    EXPECT_TRUE(bluesky.liveRefreshToken().isEmpty());
    EXPECT_EQ(bluesky.spentRefreshTokens(), QStringList{refreshToken});
    EXPECT_FALSE(stored(u"bluesky"_s));
    EXPECT_FALSE(BlueskyAccount::init()->verified());
    for (const QString& line : log())
        EXPECT_FALSE(line.contains(refreshToken) || line.contains(FakeBluesky::appPassword)) << line.toStdString();
}
