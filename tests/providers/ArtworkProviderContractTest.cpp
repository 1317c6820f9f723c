#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ArtworkFixtures.h"
#include "platform/Settings.h"
#include "providers/artwork/BugsProvider.h"
#include "providers/artwork/CoverholicProvider.h"
#include "providers/artwork/ManiaDbProvider.h"

using namespace Qt::StringLiterals;
using namespace artworktest;
using namespace providertest;

namespace {

// What every artwork provider owes its callers, whatever site it reads: the cover of the
// matching album, and nothing (without a crash, and without asking further) when the cover, the
// search answer or the song is bad. Each row sets up one provider's fake sites so that its
// search finds two matching albums, the first one's cover at `coverPath`.
struct ArtworkSite {
    const char* name;
    // The fakes: the search (and details) site and the host of the images.
    std::function<std::vector<std::unique_ptr<ScopedService>>(const FakeHttpServer& site, const FakeHttpServer& images)>
        services;
    // Where the search is asked, and its answer listing the two matching albums.
    QByteArray searchPath;
    std::function<QByteArray()> matchingAnswer;
    QByteArray answerType;
    // Anything else the site must answer (ManiaDB's album details), and the details' path.
    std::function<void(FakeHttpServer& site)> serveMore;
    QByteArray detailsPath;
    // The first album's cover, on the image host or (coverOnSite) on the site itself.
    QByteArray coverPath;
    bool coverOnSite;
    // The album that matches, and what the provider asks for it: its searches, and its details
    // requests while the first album's cover is refused.
    QString album;
    qsizetype searches;
    qsizetype detailsWithBadCover;
    QString sourceId;
    std::function<std::optional<Candidate>(const std::shared_ptr<Song>& song)> find;
};

const QString bugsMusic = u"http://music.bugs.test"_s;

QByteArray bugsPage()
{
    QString entries;
    for (const QString& id : {u"12345678"_s, u"55556666"_s})
        entries += u"<dl class=\"albumInfo\"><dt><a href=\""_s + bugsMusic + u"/album/"_s + id
            + u"\" class=\"albumTitle\"><strong>Hush!</strong></a></dt><dd><a href=\"x\" class=\"artistname\">"
              u"The Marlows</a></dd></dl>\n"_s;
    return (u"<html><body><div class=\"list\">"_s + entries + u"</div></body></html>"_s).toUtf8();
}

QByteArray coverholicPage()
{
    QString covers;
    for (const QString& link : {u"/covers/123.jpg"_s, u"/covers/456.jpg"_s})
        covers += u"<tr><td class=\"rst_img\"><a id=\"thumb1\" href=\""_s + link
            + u"\"><img src=\"/t/1.jpg\"></a></td>"
              u"<td class=\"rst_txt\"><p>Hush! (Live)</p><p>The Marlows</p></td></tr>\n"_s;
    return (u"<html><body><table>"_s + covers + u"</table></body></html>"_s).toUtf8();
}

QByteArray maniaDbSearch()
{
    return "<?xml version=\"1.0\"?><rss><channel><total>2</total>"
           "<item id=\"123456\"><title><![CDATA[x]]></title></item>"
           "<item id=\"777777\"><title><![CDATA[x]]></title></item></channel></rss>";
}

QByteArray maniaDbDetails()
{
    return "<?xml version=\"1.0\"?><rss><item><title><![CDATA[Long title]]></title><maniadb:shorttitle><![CDATA["
           "Hush!]]></maniadb:shorttitle><maniadb:artist><name><![CDATA[The Marlows]]></name></maniadb:artist></item>"
           "</rss>";
}

template <typename ProviderType> std::optional<Candidate> findWith(const std::shared_ptr<Song>& song)
{
    return ProviderType(song).parse();
}

std::vector<std::unique_ptr<ScopedService>> servicesOf(const QList<QPair<QString, QString>>& keys)
{
    std::vector<std::unique_ptr<ScopedService>> services;
    for (const auto& [key, base] : keys)
        services.push_back(std::make_unique<ScopedService>(key, base));
    return services;
}

const QList<ArtworkSite> artworkSites = {
    {"Bugs",
     [](const FakeHttpServer& site, const FakeHttpServer& images) {
         return servicesOf(
             {{u"bugsSearch"_s, site.baseUrl()}, {u"bugsMusic"_s, bugsMusic}, {u"bugsImage"_s, images.baseUrl()}});
     },
     "/album",
     bugsPage,
     "text/html",
     [](FakeHttpServer&) {},
     {},
     "/album/images/original/123456/12345678.jpg",
     false,
     u"Hush!"_s,
     4,
     0,
     u"12345678"_s,
     findWith<BugsProvider>},
    {"Coverholic",
     [](const FakeHttpServer& site, const FakeHttpServer&) {
         return servicesOf({{u"coverholic"_s, site.baseUrl()}});
     },
     "/",
     coverholicPage,
     "text/html",
     [](FakeHttpServer&) {},
     {},
     "//covers/123.jpg",
     true,
     u"Hush! (Live)"_s,
     3,
     0,
     u"/covers/123.jpg"_s,
     findWith<CoverholicProvider>},
    {"ManiaDB",
     [](const FakeHttpServer& site, const FakeHttpServer& images) {
         return servicesOf({{u"maniadbApi"_s, site.baseUrl()}, {u"maniadbImage"_s, images.baseUrl()}});
     },
     "/api/search.asp", maniaDbSearch, "text/xml",
     [](FakeHttpServer& site) { site.on("GET", "/api/album.asp", reply(200, maniaDbDetails(), "text/xml")); },
     "/api/album.asp", "/images/album/123/123456_1_f.jpg", false, u"Hush!"_s, 6, 1, u"123456"_s,
     findWith<ManiaDbProvider>},
};

class ArtworkProviderContractTest : public ::testing::TestWithParam<ArtworkSite> {
protected:
    void SetUp() override
    {
        Settings::setValue(u"keys/maniadb"_s, u"0123456789abcdef0123"_s);
        provider.serveMore(api);
    }
    void TearDown() override { Settings::remove(u"keys/maniadb"_s); }

    std::shared_ptr<Song> matchingSong() const { return song(u"Quiet Water"_s, u"The Marlows"_s, provider.album); }
    FakeHttpServer& coverHost() { return provider.coverOnSite ? api : images; }
    void serveSearch(const FakeHttpAnswer& answer) { api.on("GET", provider.searchPath, answer); }
    void clearRequests()
    {
        api.clearRequests();
        images.clearRequests();
    }
    qsizetype searches() const { return requestsTo(api, provider.searchPath).size(); }
    qsizetype detailRequests() const
    {
        return provider.detailsPath.isEmpty() ? 0 : requestsTo(api, provider.detailsPath).size();
    }
    // Every request for a picture, in order: whatever the cover host was asked besides the
    // search and the details.
    QList<QByteArray> coverRequests()
    {
        QList<QByteArray> paths;
        for (const FakeHttpRequest& request : coverHost().requests()) {
            if (request.path != provider.searchPath && request.path != provider.detailsPath)
                paths.append(request.path);
        }
        return paths;
    }

    const ArtworkSite& provider = GetParam();
    FakeHttpServer api;
    FakeHttpServer images;
    std::vector<std::unique_ptr<ScopedService>> services = provider.services(api, images);
    ScopedTimeout timeout{testTimeoutMs};
};

TEST_P(ArtworkProviderContractTest, TheMatchingAlbumGivesItsCover)
{
    serveSearch(reply(200, provider.matchingAnswer(), provider.answerType));
    coverHost().on("GET", provider.coverPath, reply(200, jpeg(64, 48), "image/jpeg"));

    const std::optional<Candidate> record = provider.find(matchingSong());

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, provider.sourceId);
    EXPECT_EQ(record->album, provider.album);
    EXPECT_EQ(record->artist, u"The Marlows"_s);
    EXPECT_FALSE(record->name);
    EXPECT_GE(record->accuracy.value_or(0), 70);
    ASSERT_TRUE(record->artwork);
    EXPECT_EQ(record->artwork->size(), QSize(64, 48));
    EXPECT_EQ(coverRequests(), QList<QByteArray>{provider.coverPath});
}

// A cover that is no picture, a bomb, too large, or never fully arrives gives nothing. The first
// matching album, once accepted, ends each search: its cover is asked for once, and no later
// album's cover is tried.
TEST_P(ArtworkProviderContractTest, ABadCoverGivesNothingAndIsAskedForOnce)
{
    serveSearch(reply(200, provider.matchingAnswer(), provider.answerType));
    for (const BadCover& bad : badCovers()) {
        clearRequests();
        coverHost().on("GET", provider.coverPath, bad.answer);
        EXPECT_FALSE(provider.find(matchingSong())) << bad.what;
        EXPECT_EQ(searches(), provider.searches) << bad.what;
        EXPECT_EQ(detailRequests(), provider.detailsWithBadCover) << bad.what;
        EXPECT_EQ(coverRequests(), QList<QByteArray>{provider.coverPath}) << bad.what;
    }
}

// A search answer that fails, hangs, breaks off, is not UTF-8 or is too large gives nothing; every
// query is still tried, and no details or picture are asked for.
TEST_P(ArtworkProviderContractTest, ABadSearchAnswerGivesNothingAndTheNextQueryIsTried)
{
    const QByteArray matching = provider.matchingAnswer();
    FakeHttpAnswer serverError = reply(500, matching, provider.answerType);
    FakeHttpAnswer hang = reply(200, matching, provider.answerType);
    hang.delayMs = 3000;
    FakeHttpAnswer reset = reply(200, matching + QByteArray(200000, ' '), provider.answerType);
    reset.resetMidBody = true;
    FakeHttpAnswer hangUp = reply(200, {}, provider.answerType);
    hangUp.hangUp = true;
    FakeHttpAnswer huge = reply(200, matching + QByteArray(16 * 1024 * 1024, ' '), provider.answerType);
    QList<QPair<const char*, FakeHttpAnswer>> answers = {
        {"500", serverError}, {"hang", hang}, {"reset", reset}, {"hang up", hangUp}, {"16 MiB", huge}};
    for (const QByteArray& notUtf8 : {QByteArray("\xff\xfe\xc3"), QByteArray("\xc3\x28"), QByteArray("\xe0\x80")})
        answers.append({"not UTF-8", reply(200, matching + notUtf8, provider.answerType)});
    coverHost().on("GET", provider.coverPath, reply(200, jpeg(10, 10), "image/jpeg"));
    for (const auto& [what, answer] : answers) {
        clearRequests();
        serveSearch(answer);
        EXPECT_FALSE(provider.find(matchingSong())) << what;
        EXPECT_EQ(searches(), provider.searches) << what;
        EXPECT_EQ(detailRequests(), 0) << what;
        EXPECT_TRUE(coverRequests().isEmpty()) << what;
    }
}

TEST_P(ArtworkProviderContractTest, NoNameOrArtistAsksNothing)
{
    serveSearch(reply(200, provider.matchingAnswer(), provider.answerType));
    auto noName = matchingSong();
    noName->setName(std::nullopt);
    auto noArtist = matchingSong();
    noArtist->setArtist(std::nullopt);
    for (const auto& record : {noName, noArtist, std::shared_ptr<Song>()})
        EXPECT_FALSE(provider.find(record));
    EXPECT_TRUE(api.requests().isEmpty());
    EXPECT_TRUE(images.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Providers, ArtworkProviderContractTest, ::testing::ValuesIn(artworkSites),
                         [](const ::testing::TestParamInfo<ArtworkSite>& row) { return std::string(row.param.name); });

} // namespace
