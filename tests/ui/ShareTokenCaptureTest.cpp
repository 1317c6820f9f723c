#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "ui/ShareTokenCapture.h"

using namespace Qt::StringLiterals;

namespace {

class ShareTokenCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::setValue(u"services/twitterMain"_s, u"https://twitter.test"_s);
        Settings::setValue(u"services/daumApi"_s, u"https://apis.daum.test"_s);
        Settings::setValue(u"services/appSite"_s, u"http://127.0.0.1:8123"_s);
        Settings::setValue(u"services/me2day"_s, u"https://me2day.test"_s);
    }
};

struct CaptureCase {
    const char* name;
    int social;
    QString address;
    QString body;
    ShareTokenCapture::Kind kind;
    QString value;
};

TEST_F(ShareTokenCaptureTest, TakesATokenOnlyFromTheNetworksOwnPage)
{
    using Kind = ShareTokenCapture::Kind;
    const QString pin = u"<p>PIN</p><div id=\"oauth_pin\"><code>4711</code></div><code>9</code>"_s;
    const QString yozm = u"<div class=\"code\"><span id=\"OAuthCode\">abc-1</span></div>"_s;
    const CaptureCase cases[] = {
        {"twitter pin page", 140, u"https://twitter.test/oauth/authorize"_s, pin, Kind::Value, u"4711"_s},
        {"twitter page without the pin", 140, u"https://twitter.test/oauth/authorize"_s, u"<code>1</code>"_s, Kind::Nothing, {}},
        {"twitter pin on another site", 140, u"https://evil.test/oauth/authorize"_s, pin, Kind::Nothing, {}},
        {"twitter pin over plain http", 140, u"http://twitter.test/oauth/authorize"_s, pin, Kind::Nothing, {}},
        {"twitter pin without a code element", 140, u"https://twitter.test/x"_s, u"<div id=\"oauth_pin\">"_s, Kind::Nothing, {}},
        {"yozm code page", 149, u"https://apis.daum.test/oauth/authorize?x=1"_s, yozm, Kind::Value, u"abc-1"_s},
        {"yozm code on another port", 149, u"https://apis.daum.test:444/oauth/authorize"_s, yozm, Kind::Nothing, {}},
        {"facebook dialog itself", 420, u"http://127.0.0.1:8123/dialog/oauth?client_id=1"_s, {}, Kind::Nothing, {}},
        {"facebook redirect", 420, u"http://127.0.0.1:8123/yolvi/facebook.php#access_token=T0k&expires_in=0"_s, {}, Kind::Value, u"T0k"_s},
        {"facebook redirect of another site", 420, u"http://127.0.0.1:9999/yolvi/facebook.php#access_token=T0k"_s, {}, Kind::Nothing, {}},
        {"me2day accepted", 150, u"https://me2day.test/api/auth"_s, u"<b>수락했습니다</b>"_s, Kind::Accepted, {}},
        {"me2day text on another site", 150, u"https://me2day.evil/api/auth"_s, u"수락했습니다"_s, Kind::Nothing, {}},
        {"unknown network", 7, u"https://twitter.test/"_s, pin, Kind::Nothing, {}},
    };
    for (const CaptureCase& c : cases) {
        const ShareTokenCapture capture = ShareTokenCapture::examine(c.social, QUrl(c.address), c.body);
        EXPECT_EQ(capture.kind, c.kind) << c.name;
        EXPECT_EQ(capture.value, c.value) << c.name;
    }
}

} // namespace
