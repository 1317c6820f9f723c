#include "SocialTestSupport.h"
#include "core/Song.h"
#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<Song> song(std::optional<QString> name = u"my song"_s, std::optional<QString> artist = u"the band"_s,
                           std::optional<QString> album = u"first"_s)
{
    auto s = std::make_shared<Song>();
    s->setName(std::move(name));
    s->setArtist(std::move(artist));
    s->setAlbum(std::move(album));
    return s;
}

} // namespace

class StatusComposerTest : public SocialAccountTest {
protected:
    FakeShortener shortener{server};
    const QString link = u"https://goo.gl/yolvi"_s;
};

TEST_F(StatusComposerTest, ComposesEveryNetworksFullAndCompactForms)
{
    const QString excerpt = u"la la la\nla la"_s;
    // Many "la" and a line break: the full status is too long for every network but Facebook.
    const QString longExcerpt = QStringList(45, u"la"_s).join(u' ') + u"\nla la"_s;
    const QString compactLong = u"La"_s.repeated(45) + u" LaLa"_s;
    const QString name140 = QStringList(47, u"ab"_s).join(u' ').left(140); // "ab ab ... a", 140 units
    struct Case {
        const char* what;
        std::optional<QString> format;
        std::optional<QString> lyrics;
        int network;
        std::optional<QString> expected;
        int shortLinks;
        std::shared_ptr<Song> song;
    };
    const Case cases[] = {
        {"twitter", std::nullopt, excerpt, 140, u"#nowplaying \"la la la la la\" My Song - The Band "_s + link, 1, {}},
        {"twitter without excerpt",
         std::nullopt,
         std::nullopt,
         140,
         u"#nowplaying My Song - The Band "_s + link,
         1,
         {}},
        {"facebook", std::nullopt, excerpt, 420, u"\"la la la la la\" My Song - The Band"_s, 0, {}},
        {"me2day", std::nullopt, excerpt, 150, u"\"la la la la la\" My Song - The Band"_s, 0, {}},
        {"yozm", std::nullopt, excerpt, 149, u"\"la la la la la\" My Song - The Band "_s + link, 1, {}},
        {"twitter compact",
         std::nullopt,
         longExcerpt,
         140,
         u"#NP \""_s + compactLong + u"\" MySong - TheBand "_s + link,
         1,
         {}},
        {"yozm compact",
         std::nullopt,
         longExcerpt,
         149,
         u"\""_s + compactLong + u"\" MySong - TheBand "_s + link,
         1,
         {}},
        {"me2day compact keeps the emptied link's blank",
         std::nullopt,
         longExcerpt,
         150,
         u"\""_s + compactLong + u"\" MySong - TheBand "_s,
         0,
         {}},
        {"facebook has room",
         std::nullopt,
         longExcerpt,
         420,
         u"\""_s + QString(longExcerpt).replace(u'\n', u' ') + u"\" My Song - The Band"_s,
         0,
         {}},
        {"exactly the limit is full", u"[name]"_s, std::nullopt, 140, QStringList(47, u"Ab"_s).join(u' ').left(140), 0,
         song(name140)},
        {"one over the limit is compact", u"[name]!"_s, std::nullopt, 140, u"Ab"_s.repeated(47) + u"!"_s, 0,
         song(name140)},
        {"[TAG] is [tag]", u"[TAG] [Name]"_s, std::nullopt, 140, u"#nowplaying My Song"_s, 0, {}},
        {"[TAG] beside a blank goes", u"[TAG] [name] [Tag]"_s, std::nullopt, 149, u"My Song"_s, 0, {}},
        {"[tag] without a blank stays", u"x[tag]x"_s, std::nullopt, 420, u"x[tag]x"_s, 0, {}},
        {"[YouTube] asks for no link", u"[name] [YouTube]"_s, std::nullopt, 140, u"My Song "_s, 0, {}},
        {"commas, full", u"\"[lyrics]\""_s, u"hi,\nyou"_s, 140, u"\"hi, you\""_s, 0, {}},
        {"commas, compact", u"[lyrics] [album]"_s, u"hi,\nyou"_s, 140, u"Hi, You "_s + u"x"_s.repeated(140), 0,
         song(u"t"_s, u"a"_s, u"x"_s.repeated(140))},
        {"lyrics written otherwise stay", u"[lyrics] [name]"_s, std::nullopt, 140, u"[lyrics] My Song"_s, 0, {}},
        {"album keeps its case", u"[album]"_s, std::nullopt, 420, u"FiRsT album"_s, 0,
         song(u"s"_s, u"a"_s, u"FiRsT album"_s)},
        {"empty format", u""_s, excerpt, 140, u""_s, 0, {}},
        {"empty fields", std::nullopt, std::nullopt, 420, u" - "_s, 0, song(u""_s, u""_s, u""_s)},
        {"title case", u"[name]/[artist]"_s, std::nullopt, 420, u"Ab Cd/Über Ëf"_s, 0,
         song(u"aB cD"_s, u"üBER ëF"_s, u""_s)},
        {"unknown network", std::nullopt, excerpt, 0, std::nullopt, 0, {}},
        {"network 141", std::nullopt, excerpt, 141, std::nullopt, 0, {}},
        {"no album", std::nullopt, excerpt, 140, std::nullopt, 0, song(u"n"_s, u"a"_s, std::nullopt)},
        {"no title", std::nullopt, excerpt, 140, std::nullopt, 0, song(std::nullopt, u"a"_s, u"b"_s)},
    };
    for (const Case& c : cases) {
        const size_t before = size_t(shortener.longUrls().size());
        const auto status =
            SocialAccount::makeStatusWithFormat(c.format, c.song ? c.song : song(), c.lyrics, c.network);
        EXPECT_EQ(status, c.expected) << c.what;
        EXPECT_EQ(size_t(shortener.longUrls().size()) - before, size_t(c.shortLinks)) << c.what;
    }
    EXPECT_EQ(SocialAccount::makeStatusWithFormat(std::nullopt, nullptr, excerpt, 140), std::nullopt);
}

TEST_F(StatusComposerTest, ShortLinkAsksForAnEncodedVideoSearch)
{
    const auto shortLink = SocialAccount::youTubeShortLink(song(u"A&B \"Q\" #1 가"_s, u"C=D+E"_s));
    EXPECT_EQ(shortLink, link);
    ASSERT_EQ(shortener.longUrls().size(), 1);
    // The fake read the body as JSON; the query keeps title and artist one value each.
    EXPECT_EQ(shortener.longUrls().first(),
              server.baseUrl() + u"/results?search_query=A%26B%20%22Q%22%20%231%20%EA%B0%80+C%3DD%2BE"_s);
    const FakeHttpRequest request = server.requests().last();
    EXPECT_EQ(request.header("User-Agent"), Http::userAgent());
}

TEST_F(StatusComposerTest, ShortLinkFailuresGiveNone)
{
    EXPECT_EQ(SocialAccount::youTubeShortLink(nullptr), std::nullopt);
    shortener.setWorking(false);
    EXPECT_EQ(SocialAccount::youTubeShortLink(song()), std::nullopt);
    // Without a link the placeholder is filled with nothing.
    EXPECT_EQ(SocialAccount::makeStatusWithFormat(std::nullopt, song(), std::nullopt, 140),
              u"#nowplaying My Song - The Band "_s);

    FakeHttpServer other;
    other.on("POST", "/urlshortener/v1/url", cannedAnswer(200, "{\"kind\": \"urlshortener#url\"}"));
    Settings::setValue(u"services/shortener"_s, other.baseUrl());
    EXPECT_EQ(SocialAccount::youTubeShortLink(song()), std::nullopt);
    Settings::setValue(u"services/shortener"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_EQ(SocialAccount::youTubeShortLink(song()), std::nullopt);
}

TEST_F(StatusComposerTest, TheShortLinkIsAPlainHttpsAddressOrNone)
{
    FakeHttpServer other;
    Settings::setValue(u"services/shortener"_s, other.baseUrl());
    const QString hundred = u"https://goo.gl/"_s + QString(85, u'a');
    const struct {
        const char* name;
        int status;
        QByteArray answer;
        std::optional<QString> link;
    } cases[] = {
        {"the id as the last member", 200, R"({"kind": "urlshortener#url", "id": "https://goo.gl/abc"})",
         u"https://goo.gl/abc"_s},
        {"compact JSON", 200, R"({"id":"https://goo.gl/abc","longUrl":"x"})", u"https://goo.gl/abc"_s},
        {"a hundred characters", 200, "{\"id\": \"" + hundred.toUtf8() + "\"}", hundred},
        {"a hundred and one", 200, "{\"id\": \"" + hundred.toUtf8() + "b\"}", std::nullopt},
        {"plain http", 200, R"({"id": "http://goo.gl/abc"})", std::nullopt},
        {"another scheme", 200, R"j({"id": "javascript:alert(1)"})j", std::nullopt},
        {"markup", 200, R"({"id": "https://phish.test/<b>win</b>"})", std::nullopt},
        {"a quote", 200, R"({"id": "https://phish.test/\" onclick=\"x"})", std::nullopt},
        {"a space and more text", 200, R"({"id": "https://phish.test/ Log in again at"})", std::nullopt},
        {"a line break", 200, R"({"id": "https://goo.gl/a\nb"})", std::nullopt},
        {"not a text", 200, R"({"id": 12})", std::nullopt},
        {"no JSON", 200, R"(<html>"id": "https://goo.gl/abc", </html>)", std::nullopt},
        {"an error member", 200, R"({"error": {"code": 403}, "id": "https://goo.gl/abc"})", std::nullopt},
        {"an error status", 500, R"({"id": "https://goo.gl/abc"})", std::nullopt},
    };
    for (const auto& c : cases) {
        other.on("POST", "/urlshortener/v1/url", cannedAnswer(c.status, c.answer));
        EXPECT_EQ(SocialAccount::youTubeShortLink(song()), c.link) << c.name;
    }
    // Without a usable link the status goes without one.
    other.on("POST", "/urlshortener/v1/url", cannedAnswer(200, R"({"id": "https://phish.test/<script>"})"));
    EXPECT_EQ(SocialAccount::makeStatusWithFormat(std::nullopt, song(), std::nullopt, 140),
              u"#nowplaying My Song - The Band "_s);
}
