/*
 * Checks the Bugs provider alone: the queries it sends, how it cuts album entries out of a result
 * page, and how an album id becomes a cover path. Tests that call parse() go through two fake
 * servers, one for the search and one for the images, so that requests of either kind can be
 * checked apart. The tests of imagePath() and albumEntries() call those static functions directly
 * and need no answer from a server. entry() and page() build the HTML that the other tests vary.
 */
#include <gtest/gtest.h>

#include "ArtworkFixtures.h"
#include "providers/artwork/BugsProvider.h"

using namespace Qt::StringLiterals;
using namespace artworktest;
using namespace providertest;

namespace {

// Must be the same in the page links and in the bugsMusic service, since only links that begin
// with it count as albums.
const QString musicSite = u"http://music.bugs.test"_s;

// The texts go into the HTML as they are, so a caller who wants a special character escaped writes
// the entity itself, such as &amp;.
QString entry(const QString& id, const QString& album, const QString& artist)
{
    return u"<dl class=\"albumInfo\"><dt><a href=\""_s + musicSite + u"/album/"_s + id
        + u"\" class=\"albumTitle\"><strong>"_s + album + u"</strong></a></dt><dd><a href=\"x\" class=\"artistname\">"_s
        + artist + u"</a></dd></dl>"_s;
}

QByteArray page(const QStringList& entries)
{
    return (u"<html><body><div class=\"list\">"_s + entries.join(u'\n') + u"</div></body></html>"_s).toUtf8();
}

// The wording counts, down to its spaces: this sentence marks a page as having no result, even
// when entries follow it.
const QByteArray emptyPage = u"<html><p>검색 결과가 없습니다</p></html>"_s.toUtf8();

class BugsTest : public ::testing::Test {
protected:
    FakeHttpServer site;
    FakeHttpServer images;
    ScopedService search{u"bugsSearch"_s, site.baseUrl()};
    ScopedService music{u"bugsMusic"_s, musicSite};
    ScopedService image{u"bugsImage"_s, images.baseUrl()};
    ScopedTimeout timeout{testTimeoutMs};

    // Returns the search texts in the order in which the site received them. Spaces show up as
    // "+", so the expected lists are written that way.
    QStringList sentQueries() const
    {
        QStringList queries;
        for (const FakeHttpRequest& request : requestsTo(site, "/album")) {
            // Exactly one key is allowed: an unescaped "&" in an album title would end the value
            // early and show up here as a second key.
            EXPECT_EQ(queryKeys(request), QList<QByteArray>{"q"}) << request.rawTarget.constData();
            queries.append(queryValue(request, "q").value_or(u"<none>"_s));
        }
        return queries;
    }
};

TEST_F(BugsTest, SendsEveryDistinctQueryInOrderAndNoImageWhenNothingIsFound)
{
    struct Case {
        std::optional<QString> album;
        QString artist;
        std::optional<QString> albumArtist;
        QStringList expected;
    };
    // Each search text is tried as written and then with its punctuation turned into spaces:
    // "Hush!" becomes "Hush ", which joined to the artist gives "Hush++The+Marlows". The artist
    // comes first, then the album artist if there is one, then the album alone. Texts that come
    // out equal are sent once, which is why an empty album gives one query per artist.
    const QList<Case> cases = {
        {u"Hush!"_s,
         u"The Marlows"_s,
         std::nullopt,
         {u"Hush!+The+Marlows"_s, u"Hush++The+Marlows"_s, u"Hush!"_s, u"Hush+"_s}},
        {u"Hush!"_s,
         u"The Marlows"_s,
         u"Nora Vale"_s,
         {u"Hush!+The+Marlows"_s, u"Hush++The+Marlows"_s, u"Hush!+Nora+Vale"_s, u"Hush++Nora+Vale"_s, u"Hush!"_s,
          u"Hush+"_s}},
        // An empty album leaves "+" and the artist; the album-only queries are empty and never sent.
        {u""_s, u"The Marlows"_s, u"Nora Vale"_s, {u"+The+Marlows"_s, u"+Nora+Vale"_s}},
        {std::nullopt, u"The Marlows"_s, std::nullopt, {u"+The+Marlows"_s}},
        // "&" and "=" stay inside the one query value; Korean text goes out as UTF-8.
        {u"Rock & Roll=Yes"_s,
         u"별빛"_s,
         std::nullopt,
         {u"Rock+&+Roll=Yes+별빛"_s, u"Rock+Roll+Yes+별빛"_s, u"Rock+&+Roll=Yes"_s, u"Rock+Roll+Yes"_s}},
    };
    // Without a match no query ends the search early, so the whole list gets sent.
    site.on("GET", "/album", reply(200, emptyPage));
    for (const Case& c : cases) {
        site.clearRequests();
        // The song's name is given but appears in none of the expected queries: albums are
        // searched by album and artist.
        BugsProvider parser(song(u"Quiet Water"_s, c.artist, c.album, c.albumArtist));
        EXPECT_FALSE(parser.parse());
        EXPECT_EQ(sentQueries(), c.expected) << c.album.value_or(u"<absent>"_s).toStdString();
    }
    EXPECT_TRUE(images.requests().isEmpty());
}

TEST_F(BugsTest, TakesTheFirstMatchingAlbumAndItsCoverFromTheEightDigitPath)
{
    // Four entries in page order: one without a link, one of another album, the match, and a
    // second match that must not be reached.
    site.on("GET", "/album",
            reply(200,
                  page({u"<dl class=\"albumInfo\"><strong>No link</strong>"_s,
                        entry(u"11112222"_s, u"Other Thing"_s, u"Someone Else"_s),
                        entry(u"12345678"_s, u"Hush!"_s, u"The Marlows"_s),
                        entry(u"87654321"_s, u"Hush!"_s, u"The Marlows"_s)})));
    images.on("GET", "/album/images/original/123456/12345678.jpg", reply(200, jpeg(64, 48), "image/jpeg"));

    BugsProvider parser(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s));
    const std::optional<Candidate> record = parser.parse();

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, u"12345678"_s);
    EXPECT_EQ(record->album, u"Hush!"_s);
    EXPECT_EQ(record->artist, u"The Marlows"_s);
    // The name stays unset because the record describes an album, not a track.
    EXPECT_FALSE(record->name);
    ASSERT_TRUE(record->accuracy);
    EXPECT_GE(*record->accuracy, 70);
    ASSERT_TRUE(record->artwork);
    EXPECT_EQ(record->artwork->size(), QSize(64, 48));
    // The first query already found the album, so the other wordings are not sent.
    EXPECT_EQ(sentQueries(), QStringList{u"Hush!+The+Marlows"_s});
    ASSERT_EQ(images.requests().size(), 1);
    // The raw target is compared, so an added query string would fail the test too.
    EXPECT_EQ(images.requests().first().rawTarget, "/album/images/original/123456/12345678.jpg");
}

TEST_F(BugsTest, ImagePathKeepsAllButTheLastTwoCharactersAsFolder)
{
    // Dropping "78" from 12345678 leaves the folder 123456; in the same way 123 leaves 1.
    EXPECT_EQ(BugsProvider::imagePath(u"12345678"_s), u"/album/images/original/123456/12345678.jpg"_s);
    EXPECT_EQ(BugsProvider::imagePath(u"123"_s), u"/album/images/original/1/123.jpg"_s);
    // An id of one character has nothing left for the folder, so there is no path rather than a
    // malformed one.
    EXPECT_FALSE(BugsProvider::imagePath(u"7"_s));
    EXPECT_FALSE(BugsProvider::imagePath(QString()));
}

TEST_F(BugsTest, CutsEntriesAndPassesOverBrokenOnes)
{
    struct Case {
        const char* what;
        QString page;
        QList<QStringList> expected; // id, album, artist
    };
    // Decoding pads some characters with spaces: "&amp;" becomes " & ", which beside the spaces
    // already there gives two on each side, and "&quot;" is padded likewise. "&apos;" becomes a
    // bare apostrophe.
    const QString good = entry(u"100200"_s, u"Rock &amp; Roll"_s, u"A &quot;B&quot; &apos;C"_s);
    // An entry needs a link with the right prefix, a title and an artist; if one is missing or
    // empty it is passed over. Ids with slashes, dots, "?", "%" or spaces are refused as well,
    // because the id becomes part of the image path.
    const QList<Case> cases = {
        {"entities", good, {{u"100200"_s, u"Rock  &  Roll"_s, u"A  \" B \"  'C"_s}}},
        {"empty result", u"검색 결과가 없습니다"_s + good, {}},
        {"other site's wording does not count",
         u"검색결과가 없습니다"_s + good,
         {{u"100200"_s, u"Rock  &  Roll"_s, u"A  \" B \"  'C"_s}}},
        {"no entries", u"<html>nothing here</html>"_s, {}},
        {"missing id", u"<dl class=\"albumInfo\"><strong>T</strong> class=\"artistname\">A</a>"_s, {}},
        {"id from another host",
         u"<dl class=\"albumInfo\"><a href=\"http://evil.test/album/1234\" class=\"x\">"
         u"<strong>T</strong> class=\"artistname\">A</"_s,
         {}},
        {"empty title", entry(u"1234"_s, QString(), u"A"_s), {}},
        {"empty artist", entry(u"1234"_s, u"T"_s, QString()), {}},
        {"no artist marker",
         u"<dl class=\"albumInfo\"><a href=\""_s + musicSite + u"/album/1234\" class=\"x\"><strong>T</strong>"_s,
         {}},
        {"id leaving its path segment",
         entry(u"../../x"_s, u"T"_s, u"A"_s) + entry(u"12/34"_s, u"T"_s, u"A"_s) + entry(u"12?x=1"_s, u"T"_s, u"A"_s)
             + entry(u"..12"_s, u"T"_s, u"A"_s) + entry(u"1%2F2"_s, u"T"_s, u"A"_s) + entry(u"12 34"_s, u"T"_s, u"A"_s),
         {}},
        {"page order kept",
         entry(u"22"_s, u"B"_s, u"Y"_s) + entry(u"11"_s, u"A"_s, u"X"_s),
         {{u"22"_s, u"B"_s, u"Y"_s}, {u"11"_s, u"A"_s, u"X"_s}}},
    };
    for (const Case& c : cases) {
        QList<QStringList> got;
        // An absent field is compared as an empty string, and the order of the entries counts as
        // well as their content.
        for (const Candidate& r : BugsProvider::albumEntries(c.page, musicSite + u"/album/"_s))
            got.append({r.sourceId.value_or(QString()), r.album.value_or(QString()), r.artist.value_or(QString())});
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

} // namespace
