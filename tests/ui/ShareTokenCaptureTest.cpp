/*
 * Checks which pages ShareTokenCapture::examine accepts as the source of a share token, and what
 * it reads from them. The fixture first points the service addresses at test hosts, and the test
 * then runs a table of page addresses and bodies against accounts chosen by their social number.
 * An expected result is a captured value, a bare acceptance or nothing. The Facebook rows also
 * depend on a state string taken from a live token request, so that request has to come before the
 * table is built.
 */
#include <gtest/gtest.h>

#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "social/FacebookAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"
#include "ui/ShareTokenCapture.h"

using namespace Qt::StringLiterals;

namespace {

class ShareTokenCaptureTest : public ::testing::Test {
protected:
    // Runs before the test body, so the settings are in place when the accounts are created. The
    // hosts, schemes and ports here must agree with the addresses in the case table, or the rows
    // that expect a capture would no longer match.
    void SetUp() override
    {
        Settings::setValue(u"services/twitterMain"_s, u"https://twitter.test"_s);
        Settings::setValue(u"services/daumApi"_s, u"https://apis.daum.test"_s);
        Settings::setValue(u"services/appSite"_s, u"http://127.0.0.1:8123"_s);
        Settings::setValue(u"services/me2day"_s, u"https://me2day.test"_s);
        Settings::setValue(u"keys/facebookClientId"_s, u"123"_s);
    }
};

// Filled by position in the table, so reordering the fields would break the rows.
struct CaptureCase {
    const char* name;
    // Compared with SocialAccount::social() to choose the account that examines the page.
    int social;
    QString address;
    QString body;
    ShareTokenCapture::Kind kind;
    // Empty for rows that expect Nothing or Accepted; a null QString from {} compares equal to an
    // empty one.
    QString value;
};

TEST_F(ShareTokenCaptureTest, TakesATokenOnlyFromTheNetworksOwnPage)
{
    using Kind = ShareTokenCapture::Kind;
    const std::shared_ptr<FacebookAccount> facebook = FacebookAccount::init();
    // Takes everything after the first "state=" in the query, so this relies on state being the
    // last parameter: "a=1&state=ab" gives "ab", but "state=ab&a=1" would give "ab&a=1". A failed
    // request ends up as an empty string.
    const QString state = QUrl(facebook->requestToken().value_or(QString())).query().section(u"state="_s, 1);
    // Stops the test here, because with an empty state the redirect rows could not tell a matching
    // state from a missing one.
    ASSERT_FALSE(state.isEmpty());
    const QString redirect = u"http://127.0.0.1:8123/yolvi/facebook.php#access_token="_s;
    // The second code element lies outside the pin's div, so expecting 4711 also shows that the 9
    // is passed over.
    const QString pin = u"<p>PIN</p><div id=\"oauth_pin\"><code>4711</code></div><code>9</code>"_s;
    const QString yozm = u"<div class=\"code\"><span id=\"OAuthCode\">abc-1</span></div>"_s;
    // Rows that expect a capture sit beside near misses that alter the scheme, host, port, path,
    // markup or state. For example, port 444 differs from the https default of 443, and "T%2B0k"
    // must come back decoded as "T+0k".
    const CaptureCase cases[] = {
        {"twitter pin page", 140, u"https://twitter.test/oauth/authorize"_s, pin, Kind::Value, u"4711"_s},
        {"twitter page without the pin",
         140,
         u"https://twitter.test/oauth/authorize"_s,
         u"<code>1</code>"_s,
         Kind::Nothing,
         {}},
        {"twitter pin on another site", 140, u"https://evil.test/oauth/authorize"_s, pin, Kind::Nothing, {}},
        {"twitter pin over plain http", 140, u"http://twitter.test/oauth/authorize"_s, pin, Kind::Nothing, {}},
        {"twitter pin without a code element",
         140,
         u"https://twitter.test/x"_s,
         u"<div id=\"oauth_pin\">"_s,
         Kind::Nothing,
         {}},
        {"twitter code before the pin's element", 140, u"https://twitter.test/oauth/authorize"_s,
         u"<code>666</code><div id=\"oauth_pin\"><code>4711</code></div>"_s, Kind::Value, u"4711"_s},
        {"twitter code only after the pin's element",
         140,
         u"https://twitter.test/oauth/authorize"_s,
         u"<div id=\"oauth_pin\">wait</div><code>666</code>"_s,
         Kind::Nothing,
         {}},
        {"twitter empty pin",
         140,
         u"https://twitter.test/oauth/authorize"_s,
         u"<div id=\"oauth_pin\"><code></code></div><code>1</code>"_s,
         Kind::Nothing,
         {}},
        {"twitter pin of white space",
         140,
         u"https://twitter.test/oauth/authorize"_s,
         u"<div id=\"oauth_pin\"><code> </code></div>"_s,
         Kind::Nothing,
         {}},
        {"yozm code page", 149, u"https://apis.daum.test/oauth/authorize?x=1"_s, yozm, Kind::Value, u"abc-1"_s},
        {"yozm code on another port", 149, u"https://apis.daum.test:444/oauth/authorize"_s, yozm, Kind::Nothing, {}},
        {"yozm empty code",
         149,
         u"https://apis.daum.test/oauth/authorize"_s,
         u"<div class=\"code\"><span id=\"OAuthCode\"></span></div>"_s,
         Kind::Nothing,
         {}},
        {"yozm code outside its element",
         149,
         u"https://apis.daum.test/oauth/authorize"_s,
         u"<div class=\"code\"></div><span id=\"OAuthCode\">x</span>"_s,
         Kind::Nothing,
         {}},
        {"facebook dialog itself", 420, u"http://127.0.0.1:8123/dialog/oauth?client_id=1"_s, {}, Kind::Nothing, {}},
        {"facebook redirect", 420, redirect + u"T0k&expires_in=0&state="_s + state, {}, Kind::Value, u"T0k"_s},
        {"facebook encoded token", 420, redirect + u"T%2B0k&state="_s + state, {}, Kind::Value, u"T+0k"_s},
        {"facebook redirect without the state", 420, redirect + u"T0k&expires_in=0"_s, {}, Kind::Nothing, {}},
        {"facebook redirect with another state", 420, redirect + u"T0k&state=00"_s, {}, Kind::Nothing, {}},
        {"facebook another page of the site",
         420,
         u"http://127.0.0.1:8123/yolvi/x.php#access_token=T0k&state="_s + state,
         {},
         Kind::Nothing,
         {}},
        {"facebook redirect of another site",
         420,
         u"http://127.0.0.1:9999/yolvi/facebook.php#access_token=T0k&state="_s + state,
         {},
         Kind::Nothing,
         {}},
        {"me2day accepted", 150, u"https://me2day.test/api/auth"_s, u"<b>수락했습니다</b>"_s, Kind::Accepted, {}},
        {"me2day text on another site", 150, u"https://me2day.evil/api/auth"_s, u"수락했습니다"_s, Kind::Nothing, {}},
        {"me2day text in a user's post",
         150,
         u"https://me2day.test/someone/2011/01/01#p1"_s,
         u"<p>Yolvi 앱을 수락했습니다</p>"_s,
         Kind::Nothing,
         {}},
        {"me2day site's front page", 150, u"https://me2day.test/"_s, u"수락했습니다"_s, Kind::Nothing, {}},
    };
    // Reuses the facebook object that issued the state above, since the redirect rows carry that
    // state. A row for a new network needs an account with its number here, otherwise the loop
    // below skips its checks.
    const std::shared_ptr<SocialAccount> accounts[] = {OAuthAccount::initForSocial(140),
                                                       OAuthAccount::initForSocial(149), Me2dayAccount::init(),
                                                       facebook, std::make_shared<SocialAccount>()};
    for (const CaptureCase& c : cases) {
        for (const auto& account : accounts) {
            if (account->social() != c.social)
                continue;
            const ShareTokenCapture capture = ShareTokenCapture::examine(*account, QUrl(c.address), c.body);
            // EXPECT lets the remaining rows run after a failure, and the name tells which row
            // failed.
            EXPECT_EQ(capture.kind, c.kind) << c.name;
            EXPECT_EQ(capture.value, c.value) << c.name;
        }
    }
    // An account of no network takes nothing.
    EXPECT_EQ(ShareTokenCapture::examine(SocialAccount(), QUrl(u"https://twitter.test/"_s), pin).kind, Kind::Nothing);
}

} // namespace
