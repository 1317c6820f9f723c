/*
 * Tests LyricWikiProvider in two parts. The first calls its helpers directly: cutting lyrics and
 * page names out of HTML, building the list of queries and forming addresses. The second runs
 * whole lookups against a local server and compares the exact list of requests, since the order is
 * part of the behaviour. A lookup asks for the page named after the song, first under the
 * Gracenote prefix, and then works through the search queries until a hit is accepted. The plain
 * page is asked when the Gracenote page says it needs content.
 */
#include "providers/lyrics/LyricWikiProvider.h"

#include "platform/Http.h"
#include "ProviderTestSupport.h"
#include "platform/WorkQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

// Lyrics as the wiki writes them: every character a decimal reference, lines joined by "<br />".
QString references(const QString& text)
{
    // Works on UTF-16 units, so "Hi" becomes "&#72;&#105;". A character outside the basic plane
    // would come out as two surrogate references, so test lyrics should stay within it.
    QString out;
    for (QChar c : text)
        out += c == u'\n' ? u"<br />"_s : u"&#%1;"_s.arg(c.unicode());
    return out;
}

// The ringtone link before the lyrics and the comment after them must both be dropped. The line
// break ahead of the comment survives, which is why the lyrics expected in the lookups below end
// with one.
QByteArray songPage(const QString& lyrics)
{
    return (u"<html><body><h1>Lyrics</h1>\n<div class='lyricbox'>"
            u"<div class='rtMatcher'><a href=\"/ring\">Ringtone</a></div>"_s
            + references(lyrics) + u"\n<!-- \nNewPP limit report\n--></p></div>\n</body></html>"_s)
        .toUtf8();
}

// The name is inserted as given, so a caller has to write an ampersand as an entity, as a real
// page would.
QByteArray searchPage(const QString& pageName)
{
    return (u"<ul class=\"mw-search-results\"><li><div class=\"mw-search-result-heading\"><a href=\"/x\" "
            "class=\"mw-search-result-title\" title=\"%1\">%1</a></div></li></ul>"_s.arg(pageName))
        .toUtf8();
}

const QByteArray noResultsPage = "<p>There were no results matching the query.</p>";
// Recognised by its text and not by a status: the tests serve it with both 200 and 404.
const QByteArray needsContentPage = "<p>This page needs content. You can help by adding a sentence.</p>";

// The server answers 404 for a page that a test has not registered, while a search always gets a
// proper page, with or without a hit.
class LyricWikiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Matches the query exactly as it was sent, still encoded. A query nobody registered gets
        // the page without results, so a test lists only the searches that should find something.
        // The map is shared with search(), so both take the mutex.
        server.onRequest("GET", "/index.php", [this](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex);
            const auto found = searches.find(request.query.toStdString());
            return found == searches.end() ? reply(200, noResultsPage) : found->second;
        });
    }

    std::optional<Candidate> parse(const QString& title, const QString& songArtist,
                                   const std::optional<QString>& albumArtist = {})
    {
        return LyricWikiProvider(providertest::song(title, songArtist, std::nullopt, albumArtist)).parse();
    }

    // The query must include the parameter name and the encoding, for example
    // "search=Tom+%26+Jerry+Hanna"; otherwise it never matches.
    void search(const std::string& query, const QString& hit)
    {
        std::lock_guard lock(mutex);
        searches[query] = reply(200, searchPage(hit));
    }

    // Returns path and query undecoded, in the order of arrival, for all requests since the log
    // was last cleared. A second parse() in the same test adds to the list.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const FakeHttpRequest& request : server.requests())
            out.push_back(request.rawTarget.toStdString());
        return out;
    }

    FakeHttpServer server;
    ScopedService lyricwiki{u"lyricwiki"_s, server.baseUrl()};
    std::mutex mutex;
    std::map<std::string, FakeHttpAnswer> searches;
};

} // namespace

TEST(LyricWikiPages, LyricsBox)
{
    struct Case {
        QString page;
        std::optional<QString> lyrics;
    };
    const QString box = u"<div class='lyricbox'>"_s;
    // Reading starts at the first decimal reference, so the span in the first row is skipped, and
    // plain letters after that point are kept. A comment ends the lyrics, and ruby tags go while
    // their text stays, giving "AX(y)". Only decimal references are decoded: "&#x41;" and "&amp;"
    // remain as written. Without the exact box marker, a reference or a closing tag after it,
    // there is no result.
    const Case cases[] = {
        {box + u"<span>ad &amp; more</span>&#72;&#105;<br />&#89;o</p>"_s, u"Hi\nYo"_s},
        {box + u"&#65;b<!-- comment --> more</p>"_s, u"Ab"_s},
        {box + u"&#65;<ruby><rb>X</rb><rp>(</rp><rt>y</rt><rp>)</rp></ruby></p>"_s, u"AX(y)"_s},
        {box + u"&#44032;&#x41;&amp;</p>"_s, u"가&#x41;&amp;"_s},
        {u"&#65;</p>"_s + box + u"&#66;</p>"_s, u"B"_s},
        {QString(), std::nullopt},
        {u"<div class=\"lyricbox\">&#65;</p>"_s, std::nullopt}, // other quotes: no box
        {box + u"plain text only</p>"_s, std::nullopt}, // no character reference
        {box + u"&#65;&#66;"_s, std::nullopt}, // truncated before "</p>"
        {u"</p>"_s + box + u"&#65;"_s, std::nullopt}, // reordered markers
    };
    for (const Case& c : cases)
        EXPECT_EQ(LyricWikiProvider::lyricsFromPage(c.page), c.lyrics) << c.page.toStdString();
}

TEST(LyricWikiPages, SearchHitsAndPageNames)
{
    const QString marker = u"class=\"mw-search-result-title\" title=\""_s;
    EXPECT_EQ(LyricWikiProvider::searchHitPageName(QString::fromUtf8(searchPage(u"Some Artist:Some Song"_s))),
              u"Some Artist:Some Song"_s);
    // With several hits on a page only the first counts.
    EXPECT_EQ(LyricWikiProvider::searchHitPageName(marker + u"A:B\">"_s + marker + u"C:D\">"_s), u"A:B"_s);
    // The title ends at a real quote and bracket, so an encoded quote inside it does not cut it
    // short. Decoding has to come after the cut.
    EXPECT_EQ(LyricWikiProvider::searchHitPageName(marker + u"Tom &amp; Jerry:Rock &#x27;n&#39; Roll&quot;\">"_s),
              u"Tom & Jerry:Rock 'n' Roll\""_s);
    // The phrase about no results overrides a hit that is on the same page.
    EXPECT_FALSE(LyricWikiProvider::searchHitPageName(marker + u"A:B\"> no results matching"_s));
    EXPECT_FALSE(LyricWikiProvider::searchHitPageName(marker + u"\">"_s));
    EXPECT_FALSE(LyricWikiProvider::searchHitPageName(marker + u"A:B"_s));
    // The closing characters only count when they come after the marker.
    EXPECT_FALSE(LyricWikiProvider::searchHitPageName(u"\">"_s + marker));
    EXPECT_FALSE(LyricWikiProvider::searchHitPageName(QString()));

    EXPECT_EQ(LyricWikiProvider::splitPageName(u"Some Artist:Some Song"_s),
              std::make_pair(u"Some Artist"_s, u"Some Song"_s));
    // What follows a second colon is dropped, so "A:B:C" gives "A" and "B".
    EXPECT_EQ(LyricWikiProvider::splitPageName(u"A:B:C"_s), std::make_pair(u"A"_s, u"B"_s));
    EXPECT_FALSE(LyricWikiProvider::splitPageName(u"No Colon"_s));

    // Each word gets one capital and the rest is lowered. Only a space starts a new word: "AC/DC"
    // becomes "Ac/dc" and "d'été" becomes "D'été". Letters outside ASCII are changed too.
    EXPECT_EQ(LyricWikiProvider::pageNameFor(u"the marlows"_s, u"run ALONG home"_s), u"The Marlows:Run Along Home"_s);
    EXPECT_EQ(LyricWikiProvider::pageNameFor(u"AC/DC"_s, u"école d'été"_s), u"Ac/dc:École D'été"_s);
}

TEST(LyricWikiPages, QueryList)
{
    const QStringList withAlbumArtist =
        LyricWikiProvider::queryList(u"Love Song (Acoustic Ver.)"_s, u"Nora Vale"_s, u"Vale Band"_s);
    // Three groups follow the empty first entry: title with artist, title with album artist, and
    // title alone. Each has the title as it is, then without its punctuation, then without the
    // bracketed part. Doubled plus signs are kept where something was removed. The empty entry is
    // not a search; the lookups below begin with the page named after the song.
    const QStringList expected{
        QString(),
        u"Love+Song+(Acoustic+Ver.)+Nora+Vale"_s,
        u"Love+Song+Acoustic+Ver++Nora+Vale"_s,
        u"Love+Song++Nora+Vale"_s,
        u"Love+Song+(Acoustic+Ver.)+Vale+Band"_s,
        u"Love+Song+Acoustic+Ver++Vale+Band"_s,
        u"Love+Song++Vale+Band"_s,
        u"Love+Song+(Acoustic+Ver.)"_s,
        u"Love+Song+Acoustic+Ver+"_s,
        u"Love+Song+"_s,
    };
    EXPECT_EQ(withAlbumArtist, expected);
    const QStringList without = LyricWikiProvider::queryList(u"Afterglow"_s, u"Marlows"_s, QString());
    // A title without brackets gives three equal forms, and the list keeps them all. The repeats
    // are skipped later, during the walk. With no album artist its whole group is missing.
    EXPECT_EQ(without,
              (QStringList{QString(), u"Afterglow+Marlows"_s, u"Afterglow+Marlows"_s, u"Afterglow+Marlows"_s,
                           u"Afterglow"_s, u"Afterglow"_s, u"Afterglow"_s}));
}

TEST(LyricWikiPages, AddressesKeepTheirShape)
{
    const QString base = u"http://127.0.0.1:9"_s;
    EXPECT_EQ(LyricWikiProvider::pageUrl(base, u"/Gracenote:"_s, u"AC/DC:Back_In_Black"_s),
              "http://127.0.0.1:9/Gracenote:AC/DC:Back_In_Black");
    // A question mark, hash or percent sign would start a query, a fragment or an escape, so these
    // are encoded. Colons, slashes, ampersands and equals signs stay readable, as the wiki's page
    // names use them.
    EXPECT_EQ(LyricWikiProvider::pageUrl(base, u"/"_s, u"A:Why?_&_How=#1_100%"_s),
              "http://127.0.0.1:9/A:Why%3F_&_How=%231_100%25");
    EXPECT_EQ(LyricWikiProvider::pageUrl(base, u"/"_s, u"가:나"_s), "http://127.0.0.1:9/%EA%B0%80:%EB%82%98");
    // A name with a dot segment could lead out of the wiki, so it gets no address at all instead
    // of a corrected one.
    for (const QString& name : {u"../admin"_s, u"A:x/../../admin"_s, u"A:x/./y"_s, u"A:x/.."_s})
        EXPECT_TRUE(LyricWikiProvider::pageUrl(base, u"/"_s, name).isEmpty()) << name.toStdString();
    // The plus signs already stand for spaces and are kept, but a bare ampersand would end the
    // search value early.
    EXPECT_EQ(LyricWikiProvider::searchUrl(base, u"Tom+&+Jerry+(Live)+A=B"_s),
              "http://127.0.0.1:9/index.php?search=Tom+%26+Jerry+(Live)+A=B");
}

TEST_F(LyricWikiTest, PageNamedAfterTheSongComesFirst)
{
    server.on("GET", "/Gracenote:The_Marlows:Run_Along_Home", reply(200, songPage(u"Run along home\n별빛 아래"_s)));
    const std::optional<Candidate> result = parse(u"run along home"_s, u"the marlows"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->artist, u"the marlows"_s);
    // Name and artist come back as the song had them, not in the capitalised form that was needed
    // for the address.
    EXPECT_EQ(result->name, u"run along home"_s);
    EXPECT_EQ(result->lyricsString, u"Run along home\n별빛 아래\n"_s);
    ASSERT_TRUE(result->accuracy.has_value());
    EXPECT_GE(*result->accuracy, 70);
    EXPECT_EQ(targets(), std::vector<std::string>{"/Gracenote:The_Marlows:Run_Along_Home"});
}

TEST_F(LyricWikiTest, PlainPageStandsInForAnEmptyGracenotePage)
{
    // It is the request for content that leads to the plain page, not the 404. In the next test
    // the Gracenote page is merely absent, and the plain one is not asked.
    server.on("GET", "/Gracenote:Nora_Vale:Slow_River_Song", reply(404, needsContentPage));
    server.on("GET", "/Nora_Vale:Slow_River_Song", reply(200, songPage(u"From the plain page"_s)));
    const std::optional<Candidate> result = parse(u"Slow River Song"_s, u"Nora Vale"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->lyricsString, u"From the plain page\n"_s);
    EXPECT_EQ(targets(),
              (std::vector<std::string>{"/Gracenote:Nora_Vale:Slow_River_Song", "/Nora_Vale:Slow_River_Song"}));
}

TEST_F(LyricWikiTest, SearchWalkSkipsRepeatsAndStopsAtTheFirstAcceptedHit)
{
    // The page named after the song does not exist; the first query finds nothing, its two
    // repeats are skipped, the title alone finds the page.
    search("search=Afterglow", u"The Marlows:Afterglow"_s);
    server.on("GET", "/Gracenote:The_Marlows:Afterglow", reply(200, songPage(u"Afterglow lyrics"_s)));
    const std::optional<Candidate> result = parse(u"Afterglow"_s, u"Marlows"_s);
    ASSERT_TRUE(result.has_value());
    // A hit from the search is shown under the page's own name, so the artist is "The Marlows"
    // although the song says "Marlows".
    EXPECT_EQ(result->artist, u"The Marlows"_s);
    EXPECT_EQ(result->name, u"Afterglow"_s);
    EXPECT_EQ(result->lyricsString, u"Afterglow lyrics\n"_s);
    EXPECT_GE(result->accuracy.value_or(0), 70);
    const std::vector<std::string> expected{
        "/Gracenote:Marlows:Afterglow",
        "/index.php?search=Afterglow+Marlows",
        "/index.php?search=Afterglow",
        "/Gracenote:The_Marlows:Afterglow",
    };
    EXPECT_EQ(targets(), expected);
}

TEST_F(LyricWikiTest, RejectedPagesAndEmptyPagesLeadToTheNextQuery)
{
    // Both pages named after the song need content; every search hit is another song.
    server.on("GET", "/Gracenote:Marlows:Afterglow", reply(200, needsContentPage));
    server.on("GET", "/Marlows:Afterglow", reply(200, needsContentPage));
    search("search=Afterglow+Marlows", u"Someone Else:Other Song"_s);
    search("search=Afterglow", u"Someone Else:Other Song"_s);
    server.on("GET", "/Gracenote:Someone_Else:Other_Song", reply(200, songPage(u"Not this song"_s)));
    EXPECT_FALSE(parse(u"Afterglow"_s, u"Marlows"_s).has_value());
    // The first two requests are the pages named after the song, both empty. The first search
    // brings another song, which is fetched once and rejected. The second search brings the same
    // hit, and no further page request follows.
    const std::vector<std::string> expected{
        "/Gracenote:Marlows:Afterglow",       "/Marlows:Afterglow",          "/index.php?search=Afterglow+Marlows",
        "/Gracenote:Someone_Else:Other_Song", "/index.php?search=Afterglow",
        // The second hit of the same page is judged again on what the first request brought.
    };
    EXPECT_EQ(targets(), expected);
}

TEST_F(LyricWikiTest, PageNamesOfHitsAreDecodedAndEachPageIsAskedOnce)
{
    // Every query finds the same hit, another band's song, whose name carries entities and a
    // reference, and whose Gracenote page needs content.
    for (const char* query : {"search=Salt+%26+Pepper+Nora+Vale", "search=Salt+Pepper+Nora+Vale",
                              "search=Salt+%26+Pepper", "search=Salt+Pepper"})
        search(query, u"Someone Else&#39;s Band:Salt &amp; Pepper"_s);
    server.on("GET", "/Gracenote:Someone_Else's_Band:Salt_&_Pepper", reply(404, needsContentPage));
    server.on("GET", "/Someone_Else's_Band:Salt_&_Pepper", reply(200, songPage(u"Their song"_s)));
    EXPECT_FALSE(parse(u"Salt & Pepper"_s, u"Nora Vale"_s).has_value());
    // Seven requests for five pages' worth of names: all four searches return the same hit, but
    // its Gracenote page and its plain page appear only once, after the first search. The address
    // carries the decoded name, with the apostrophe and the ampersand as plain characters.
    const std::vector<std::string> expected{
        "/Gracenote:Nora_Vale:Salt_&_Pepper",
        "/index.php?search=Salt+%26+Pepper+Nora+Vale",
        "/Gracenote:Someone_Else's_Band:Salt_&_Pepper",
        "/Someone_Else's_Band:Salt_&_Pepper",
        "/index.php?search=Salt+Pepper+Nora+Vale",
        "/index.php?search=Salt+%26+Pepper",
        "/index.php?search=Salt+Pepper",
    };
    EXPECT_EQ(targets(), expected);

    // For that band's song the hit is found, and shown with its name decoded.
    const std::optional<Candidate> found = parse(u"Salt & Pepper"_s, u"Someone Else"_s);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->artist, u"Someone Else's Band"_s);
    EXPECT_EQ(found->name, u"Salt & Pepper"_s);
    EXPECT_EQ(found->lyricsString, u"Their song\n"_s);
}

TEST_F(LyricWikiTest, AlbumArtistQueriesAndAnAmpersandInTheTitle)
{
    // The list for this song has ten entries, but without brackets the second and third forms of
    // each group are both "Tom Jerry". That leaves two searches each for artist, album artist and
    // title alone, plus the page named after the song.
    const std::vector<std::string> expected{
        "/Gracenote:Hanna:Tom_&_Jerry",        "/index.php?search=Tom+%26+Jerry+Hanna",
        "/index.php?search=Tom+Jerry+Hanna",   "/index.php?search=Tom+%26+Jerry+Barbera",
        "/index.php?search=Tom+Jerry+Barbera", "/index.php?search=Tom+%26+Jerry",
        "/index.php?search=Tom+Jerry",
    };
    EXPECT_FALSE(parse(u"Tom & Jerry"_s, u"Hanna"_s, u"Barbera"_s).has_value());
    EXPECT_EQ(targets(), expected);
    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_GE(requests.size(), 2);
    // The server receives the whole title in one value, so the ampersand did not split the query.
    EXPECT_EQ(requests[1].query, "search=Tom+%26+Jerry+Hanna");
}

TEST_F(LyricWikiTest, BrokenPagesGiveNothingAndTheWalkGoesOn)
{
    // The body that is not UTF-8 has a complete box and closing tag, so its encoding is the only
    // reason to refuse it. The truncated and the reordered pages are well encoded but lack a
    // usable pair of markers.
    const std::vector<std::pair<const char*, FakeHttpAnswer>> cases{
        {"server error", reply(500, {})},
        {"hang-up", hungUp()},
        {"reset", resetAfter(songPage(u"cut short"_s))},
        {"16 MiB and more", reply(200, QByteArray(Http::maxBodyBytes + 1, 'a'))},
        {"not UTF-8", reply(200, "<div class='lyricbox'>&#65;\xff\xfe</p>")},
        {"truncated", reply(200, "<div class='lyricbox'>&#65;&#66;")},
        {"reordered", reply(200, "&#65;</p><div class='lyricbox'>")},
        {"hangs past the time-out", delayed(10000)},
    };
    // Far below the ten seconds of the last row, so that row ends through the time-out and not
    // through a late answer.
    const ScopedTimeout timeout(1500);
    for (const auto& [what, answer] : cases) {
        server.clearRequests();
        server.on("GET", "/Gracenote:Marlows:Afterglow", answer);
        EXPECT_FALSE(parse(u"Afterglow"_s, u"Marlows"_s).has_value()) << what;
        // The same three requests for each kind of damage: the broken page is not asked again, the
        // plain page is not tried in its place, and the searches still follow.
        const std::vector<std::string> expected{
            "/Gracenote:Marlows:Afterglow",
            "/index.php?search=Afterglow+Marlows",
            "/index.php?search=Afterglow",
        };
        EXPECT_EQ(targets(), expected) << what;
    }
}

TEST_F(LyricWikiTest, PageNamesFromTheSiteStayPaths)
{
    // The first name carries what looks like a query string, the second tries to climb out of the
    // wiki.
    search("search=Afterglow+Marlows", u"Marlows:Afterglow?action=delete&x=1"_s);
    search("search=Afterglow", u"Marlows:x/../../admin"_s);
    EXPECT_FALSE(parse(u"Afterglow"_s, u"Marlows"_s).has_value());
    const QList<FakeHttpRequest> requests = server.requests();
    // The page named after the song, the first search, the page of its hit and the second search.
    // The second hit adds no request.
    ASSERT_EQ(requests.size(), 4);
    // The encoded question mark keeps the whole name in the path, so the server sees no query at
    // all.
    EXPECT_EQ(requests[2].rawTarget, "/Gracenote:Marlows:Afterglow%3Faction=delete&x=1");
    EXPECT_EQ(requests[2].query, QByteArray());
    // The name that climbs out of the wiki is not asked for.
    EXPECT_EQ(requests[3].rawTarget, "/index.php?search=Afterglow");
}

TEST_F(LyricWikiTest, MissingFieldsOrCancelAskNothing)
{
    // Has a title but no artist, which is not enough to name a page.
    auto song = std::make_shared<Song>();
    song->setName(u"Afterglow"_s);
    EXPECT_FALSE(LyricWikiProvider(song).parse().has_value());
    EXPECT_FALSE(LyricWikiProvider(nullptr).parse().has_value());
    EXPECT_FALSE(LyricWikiProvider(nullptr).findLyrics(u""_s).has_value());
    // The flag belongs to the thread and not to one lookup. It has to be cleared again below, or
    // later tests on this thread would see it too.
    WorkQueue::setCurrentThreadCancelled(true);
    EXPECT_FALSE(parse(u"Afterglow"_s, u"Marlows"_s).has_value());
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_TRUE(server.requests().isEmpty());
}
