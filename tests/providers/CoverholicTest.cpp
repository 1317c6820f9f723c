/*
 * Checks CoverholicProvider against two local HTTP servers: one plays the site that is searched,
 * the other a separate host for absolute picture links. The tests that fetch install canned pages
 * built by cover and page, run parse, and then read back from the servers what was asked. The link
 * rules and the cutting of pages are also checked without traffic, through imageAddress and
 * coverEntries. Answers must be registered before parse runs, since both the search and the
 * picture fetch happen inside it.
 */
#include <gtest/gtest.h>

#include "ArtworkFixtures.h"
#include "providers/artwork/CoverholicProvider.h"

using namespace Qt::StringLiterals;
using namespace artworktest;
using namespace providertest;

namespace {

// The arguments go in unescaped, so a case can put entities or an empty string exactly where the
// parser cuts.
QString cover(const QString& link, const QString& album, const QString& artist)
{
    return u"<tr><td class=\"rst_img\"><a id=\"thumb1\" href=\""_s + link + u"\"><img src=\"/t/1.jpg\"></a></td>"_s
        + u"<td class=\"rst_txt\"><p>"_s + album + u"</p><p>"_s + artist + u"</p></td></tr>"_s;
}

QByteArray page(const QStringList& covers)
{
    return (u"<html><body><table>"_s + covers.join(u'\n') + u"</table></body></html>"_s).toUtf8();
}

class CoverholicTest : public ::testing::Test {
protected:
    FakeHttpServer site;
    FakeHttpServer images;
    // Declared after site because its initialiser needs that server's address.
    ScopedService service{u"coverholic"_s, site.baseUrl()};
    ScopedTimeout timeout{testTimeoutMs};

    // Returns the sch values in the order the requests came, and checks on the way that each
    // search carries exactly page, opt and sch. An & from the album sent bare would split off a
    // fourth key and fail here.
    QStringList sentQueries() const
    {
        QStringList queries;
        for (const FakeHttpRequest& request : requestsTo(site, "/")) {
            EXPECT_EQ(queryKeys(request), (QList<QByteArray>{"page", "opt", "sch"})) << request.rawTarget.constData();
            EXPECT_EQ(queryValue(request, "page"), u"1"_s);
            EXPECT_EQ(queryValue(request, "opt"), u"all"_s);
            queries.append(queryValue(request, "sch").value_or(u"<none>"_s));
        }
        return queries;
    }
};

TEST_F(CoverholicTest, SearchesByAlbumAloneWithEachDistinctQueryOnce)
{
    // Up to three forms of the album are expected: as it stands, with each run of punctuation and
    // spaces turned into one plus, and with the bracketed part cut as well. Equal forms are sent
    // once, so Abbey Road gives a single query.
    const QList<QPair<std::optional<QString>, QStringList>> cases = {
        {u"Abbey Road"_s, {u"Abbey+Road"_s}},
        {u"Hush! (Live)"_s, {u"Hush!+(Live)"_s, u"Hush+Live+"_s, u"Hush+"_s}},
        {u"A&B=C"_s, {u"A&B=C"_s, u"A+B+C"_s}},
        {u""_s, {}},
        {std::nullopt, {}},
    };
    // Nothing is ever found, so the provider goes through all forms instead of stopping at the
    // first.
    site.on("GET", "/", reply(200, "<html>No covers found</html>"));
    for (const auto& [album, expected] : cases) {
        site.clearRequests();
        CoverholicProvider parser(song(u"Quiet Water"_s, u"The Marlows"_s, album));
        EXPECT_FALSE(parser.parse());
        EXPECT_EQ(sentQueries(), expected) << album.value_or(u"<absent>"_s).toStdString();
    }
    EXPECT_TRUE(images.requests().isEmpty());
}

TEST_F(CoverholicTest, FetchesASitePathFromTheSiteHost)
{
    // The second and third covers both match the song; the earlier one must win.
    site.on("GET", "/",
            reply(200,
                  page({cover(u"/covers/7.jpg"_s, u"Other"_s, u"Someone Else"_s),
                        cover(u"/covers/123.jpg"_s, u"Hush!"_s, u"The Marlows"_s),
                        cover(u"/covers/999.jpg"_s, u"Hush!"_s, u"The Marlows"_s)})));
    // The double slash is expected: one slash is put after the host and the link's own slash
    // follows it.
    site.on("GET", "//covers/123.jpg", reply(200, jpeg(50, 40), "image/jpeg"));

    CoverholicProvider parser(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s));
    const std::optional<Candidate> record = parser.parse();

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, u"/covers/123.jpg"_s);
    EXPECT_EQ(record->album, u"Hush!"_s);
    EXPECT_EQ(record->artist, u"The Marlows"_s);
    EXPECT_FALSE(record->name);
    EXPECT_GE(record->accuracy.value_or(0), 70);
    ASSERT_TRUE(record->artwork);
    EXPECT_EQ(record->artwork->size(), QSize(50, 40));
    // The cover as fetched travels with the picture, so that a save stores it unchanged.
    EXPECT_EQ(record->artworkBytes, jpeg(50, 40));
    // /covers/999.jpg matches too, so this list also shows that one picture is fetched and no
    // more.
    QList<QByteArray> targets;
    for (const FakeHttpRequest& request : site.requests())
        targets.append(request.path);
    EXPECT_EQ(targets, (QList<QByteArray>{"/", "//covers/123.jpg"}));
}

TEST_F(CoverholicTest, FetchesAnAbsoluteLinkUnchanged)
{
    // The link names the other server and has a query string, so a changed host or a lost
    // ?size=big would show.
    const QString link = images.baseUrl() + u"/art/9.jpg?size=big"_s;
    site.on("GET", "/", reply(200, page({cover(link, u"Hush!"_s, u"The Marlows"_s)})));
    images.on("GET", "/art/9.jpg", reply(200, jpeg(30, 30), "image/jpeg"));

    const std::optional<Candidate> record =
        CoverholicProvider(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s)).parse();

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, link);
    ASSERT_EQ(images.requests().size(), 1);
    EXPECT_EQ(images.requests().first().rawTarget, "/art/9.jpg?size=big");
}

TEST_F(CoverholicTest, ImageAddressFollowsOnlyHttpAndSitePaths)
{
    const QString root = u"http://covers.test"_s;
    // A link that starts with a slash stays on the site even if it looks like a host:
    // //elsewhere.test/x.jpg is appended to the root. Other links need http or https and a host,
    // and pass through unchanged, so %20 is not encoded again. Spaces, line breaks and relative
    // paths give none.
    const QList<QPair<QString, std::optional<QByteArray>>> cases = {
        {u"/covers/123.jpg"_s, "http://covers.test//covers/123.jpg"},
        {u"//elsewhere.test/x.jpg"_s, "http://covers.test///elsewhere.test/x.jpg"},
        {u"http://img.test/a.jpg"_s, "http://img.test/a.jpg"},
        {u"HTTPS://img.test/a%20b.jpg"_s, "HTTPS://img.test/a%20b.jpg"},
        {u"file:///etc/passwd"_s, std::nullopt},
        {u"ftp://img.test/a.jpg"_s, std::nullopt},
        {u"gopher://img.test/a.jpg"_s, std::nullopt},
        {u"javascript:alert(1)"_s, std::nullopt},
        {u"covers/123.jpg"_s, std::nullopt},
        {u"http:///a.jpg"_s, std::nullopt},
        {u"http://"_s, std::nullopt},
        {u"/covers/1.jpg\r\nHost: evil"_s, std::nullopt},
        {u"/covers/a b.jpg"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(CoverholicProvider::imageAddress(link, root), expected) << link.toStdString();
}

TEST_F(CoverholicTest, CutsCoversAndPassesOverBrokenOnes)
{
    struct Case {
        const char* what;
        QString page;
        QList<QStringList> expected; // link, album, artist
    };
    // The text "No covers found" empties the result even when a cover follows it. An entry with a
    // missing or unusable part is dropped by itself, and the next one is still read. References in
    // a link are decoded before the link is checked, which is why a hidden space rules it out.
    const QList<Case> cases = {
        {"entities",
         cover(u"/c/1.jpg"_s, u"Rock &amp; Roll"_s, u"&quot;Q&quot; &apos;s"_s),
         {{u"/c/1.jpg"_s, u"Rock  &  Roll"_s, u" \" Q \"  's"_s}}},
        {"no covers found", u"No covers found"_s + cover(u"/c/1.jpg"_s, u"A"_s, u"B"_s), {}},
        {"no cover cells", u"<html></html>"_s, {}},
        {"second paragraph missing",
         u"<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a><td class=\"rst_txt\"><p>A</p></td>"_s,
         {}},
        {"empty link", cover(QString(), u"A"_s, u"B"_s), {}},
        {"empty title", cover(u"/c/1.jpg"_s, QString(), u"B"_s), {}},
        {"empty artist", cover(u"/c/1.jpg"_s, u"A"_s, QString()), {}},
        {"other schemes",
         cover(u"file:///etc/passwd"_s, u"A"_s, u"B"_s) + cover(u"ftp://x/1.jpg"_s, u"A"_s, u"B"_s)
             + cover(u"data:image/jpeg;base64,AAAA"_s, u"A"_s, u"B"_s),
         {}},
        {"broken entry then good one",
         cover(u"ftp://x/1.jpg"_s, u"A"_s, u"B"_s) + cover(u"/c/2.jpg"_s, u"C"_s, u"D"_s),
         {{u"/c/2.jpg"_s, u"C"_s, u"D"_s}}},
        // The link is an attribute value: its entities stand for the characters of the address,
        // while the text cells keep the site's own spaced replacements.
        {"entities in the link",
         cover(u"/c/1.jpg?w=1&amp;h=2&#38;s=&#x33;"_s, u"A &amp; B"_s, u"C"_s),
         {{u"/c/1.jpg?w=1&h=2&s=3"_s, u"A  &  B"_s, u"C"_s}}},
        {"a reference that hides a space", cover(u"/c/1&#32;.jpg"_s, u"A"_s, u"B"_s), {}},
    };
    for (const Case& c : cases) {
        QList<QStringList> got;
        // An absent field becomes an empty string here, so the lists compare as plain text.
        for (const Candidate& r : CoverholicProvider::coverEntries(c.page))
            got.append({r.sourceId.value_or(QString()), r.album.value_or(QString()), r.artist.value_or(QString())});
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace
