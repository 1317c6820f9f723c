/*
 * Tests GasazipProvider in two groups. The GasazipPages tests give fixture pages straight to its
 * static functions and check how hits and lyrics are cut and how addresses are built. The
 * GasazipSite tests run parse against a local server that answers from two tables, then compare
 * the recorded requests with the expected walk: search with one query, fetch the lyrics of the
 * first accepted hit, and go on to the next query if either step yields nothing. The server's
 * handlers and the test body share the tables, so a mutex guards them.
 */
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

#include "ProviderTestSupport.h"
#include "platform/TextCodec.h"
#include "providers/lyrics/GasazipProvider.h"

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

struct Hit {
    QString id;
    QString linkText;
};

// Fixture pages built from the markers the Gasazip pages carry, in UTF-8 as the site sends them.
QByteArray searchPage(int count, const QList<Hit>& hits)
{
    // The count is stated separately and not taken from hits, so a page can claim 10 results and
    // list one.
    QString page =
        u"<html><body><p class=\"count\">"_s + QString::number(count) + u"개의 가사가 검색되었습니다.</p><table>"_s;
    for (const Hit& hit : hits)
        page += u"<tr><td><a href=\"/view.html?no="_s + hit.id + u"\">"_s + hit.linkText + u"</a></td></tr>"_s;
    return (page + u"</table></body></html>"_s).toUtf8();
}

// With a count of 0 the page holds the words by which the provider knows an empty result.
QByteArray noResultsPage()
{
    return searchPage(0, {});
}

// The lyrics stand in the cell after the blackbb title cell and end where the nested table starts,
// so the ad text inside that table must not reach the result.
QByteArray lyricsPage(const QString& lyrics)
{
    return (u"<html><body><table><tr><td class=\"blackbb\">Afterglow</td></tr><tr><td>"_s + lyrics
            + u"<table class=\"ad\"><tr><td>ad</td></tr></table></td></tr></table></body></html>"_s)
        .toUtf8();
}

// A local Gasazip site that answers from tables and records what it is asked.
class GasazipSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        site.onRequest("GET", "/search.html", [this](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex);
            // The key is the whole raw query. An answer is found only when the provider's encoding
            // matches byte for byte and no further parameter is sent.
            const auto found = searchAnswers.find(request.query);
            return found != searchAnswers.end() ? found->second : reply(200, noResultsPage());
        });
        site.onRequest("GET", "/view.html", [this](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex);
            const auto found = lyricsAnswers.find(request.query);
            return found != lyricsAnswers.end() ? found->second : reply(404, {});
        });
    }

    // Any other query gets the no-results page; any other lyrics page is missing.
    void serveSearch(const QByteArray& rawQueryValue, const FakeHttpAnswer& answer)
    {
        std::lock_guard lock(mutex);
        searchAnswers["word=" + rawQueryValue] = answer;
    }
    void serveLyrics(const QByteArray& id, const FakeHttpAnswer& answer)
    {
        std::lock_guard lock(mutex);
        lyricsAnswers["no=" + id] = answer;
    }
    // Empties the request log and both tables, so that a case sees neither the requests nor the
    // answers of the one before. The handlers stay registered.
    void reset()
    {
        site.clearRequests();
        std::lock_guard lock(mutex);
        searchAnswers.clear();
        lyricsAnswers.clear();
    }

    // The qualifier is needed because this member hides the function of the same name.
    QList<QByteArray> targets() const { return providertest::targets(site); }

    FakeHttpServer site;
    ScopedService service{u"gasazip"_s, site.baseUrl()};
    std::mutex mutex;
    std::map<QByteArray, FakeHttpAnswer> searchAnswers;
    std::map<QByteArray, FakeHttpAnswer> lyricsAnswers;
};

TEST(GasazipPages, NoResultsMarkerCountsOnlyWithoutADigitBeforeIt)
{
    struct Case {
        QString page;
        bool empty;
    };
    // In 10, 20 and 1000 the final 0 has a digit before it and belongs to a larger number, so it
    // does not count. A space, the end of a tag or the start of the text before the 0 makes it the
    // marker. An empty page is not a no-results page.
    const Case cases[] = {
        {QString::fromUtf8(noResultsPage()), true},
        {u"0개의 가사가 검색되었습니다"_s, true},
        {u"총 0개의 가사가 검색"_s, true},
        {QString::fromUtf8(searchPage(10, {{u"1"_s, u"A - B"_s}})), false},
        {QString::fromUtf8(searchPage(20, {{u"1"_s, u"A - B"_s}})), false},
        {QString::fromUtf8(searchPage(1000, {{u"1"_s, u"A - B"_s}})), false},
        {QString::fromUtf8(searchPage(3, {{u"1"_s, u"A - B"_s}})), false},
        // A list of 10 hits followed by an empty section still says that nothing was found there.
        {u"10개의 가사가 검색 ... 0개의 가사가 검색"_s, true},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GasazipProvider::isNoResultsPage(c.page), c.empty) << c.page.toStdString();
    // A page listing ten hits gives its hits.
    EXPECT_EQ(GasazipProvider::hitsFromSearchPage(QString::fromUtf8(searchPage(10, {{u"5"_s, u"A - B"_s}}))).size(), 1);
    // The marker outranks the links: a hit that follows it is not returned.
    EXPECT_TRUE(GasazipProvider::hitsFromSearchPage(QString::fromUtf8(noResultsPage())
                                                    + QString::fromUtf8(searchPage(1, {{u"5"_s, u"A - B"_s}})))
                    .isEmpty());
}

TEST(GasazipPages, HitsInPageOrderWithEntitiesReplaced)
{
    // Eight links go in and two come out. Dropped are a text without the " - " separator, an empty
    // id, an empty title, an empty artist, and two ids with characters that would change the
    // address.
    const QString page = QString::fromUtf8(searchPage(6,
                                                      {{u"101"_s, u"Tom &amp; Jerry - Cat &quot;and&quot; Mouse"_s},
                                                       {u"102"_s, u"No separator here"_s},
                                                       {QString(), u"Empty - Id"_s},
                                                       {u"103"_s, u" - Nobody"_s},
                                                       {u"104"_s, u"Nobody - "_s},
                                                       {u"105"_s, u"Don&apos;t Stop - 별빛 - 소녀"_s},
                                                       {u"1&x=2"_s, u"Bad - Id"_s},
                                                       {u"../../admin"_s, u"Bad - Path"_s}}));
    const QList<Candidate> hits = GasazipProvider::hitsFromSearchPage(page);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].sourceId, u"101"_s);
    // The replaced & brings a space on each side, added to those already there, hence two on each
    // side. Quotation marks are treated alike, but an apostrophe gets no spaces, as in Don't
    // below.
    EXPECT_EQ(hits[0].name, u"Tom  &  Jerry"_s);
    EXPECT_EQ(hits[0].artist, u"Cat  \" and \"  Mouse"_s);
    EXPECT_EQ(hits[1].sourceId, u"105"_s);
    EXPECT_EQ(hits[1].name, u"Don't Stop"_s);
    // Only the piece right after the first " - " is the artist.
    EXPECT_EQ(hits[1].artist, u"별빛"_s);
    EXPECT_TRUE(GasazipProvider::hitsFromSearchPage(u"<a href=\"/view.html?no=7\">truncated"_s).isEmpty());
}

TEST(GasazipPages, LyricsAreCutAndCleaned)
{
    // Each br tag with the line break after it leaves one line break, and reference 44032 becomes
    // 가. The b tags stay: other markup is not removed.
    const auto lyrics = GasazipProvider::lyricsFromLyricsPage(QString::fromUtf8(
        lyricsPage(u"line one<br />\nline&nbsp;two &amp; &quot;three&quot;<br />\nDon&apos;t &#44032;<b>x</b>"_s)));
    EXPECT_EQ(lyrics, u"line one\nline two  &   \" three \" \nDon't 가<b>x</b>"_s);

    // Empty lyrics count as none, as does a page that lacks the title cell or the cell after it.
    const QString cases[] = {
        QString::fromUtf8(lyricsPage(QString())),
        u"<td class=\"blackbb\">only the title</td>"_s,
        u"<td>lyrics</td> without the title cell"_s,
        u"<td class=\"blackbb\">t</td><tr><td><table>"_s,
        QString(),
    };
    for (const QString& page : cases)
        EXPECT_EQ(GasazipProvider::lyricsFromLyricsPage(page), std::nullopt) << page.toStdString();
}

TEST(GasazipPages, AddressesKeepTheirShape)
{
    // The pluses between words arrive ready and are kept, while a bare & becomes %26 so that it
    // does not start a new parameter. Korean text goes out as percent-encoded UTF-8, three bytes
    // for each syllable.
    EXPECT_EQ(GasazipProvider::searchUrl(u"http://h"_s, u"별빛+Tom+&+Jerry"_s),
              QByteArray("http://h/search.html?word=%EB%B3%84%EB%B9%9B+Tom+%26+Jerry"));
    EXPECT_EQ(GasazipProvider::lyricsUrl(u"http://h"_s, u"12345"_s), QByteArray("http://h/view.html?no=12345"));
    // An id that would add a parameter yields no address at all, rather than an encoded one.
    EXPECT_EQ(GasazipProvider::lyricsUrl(u"http://h"_s, u"1&x=2"_s), std::nullopt);
}

TEST_F(GasazipSite, SongWithoutTitleAsksNothing)
{
    auto s = std::make_shared<Song>();
    s->setArtist(u"Marlows"_s);
    EXPECT_EQ(GasazipProvider(s).parse(), std::nullopt);
    EXPECT_EQ(GasazipProvider(nullptr).parse(), std::nullopt);
    EXPECT_TRUE(site.requests().isEmpty());
}

TEST_F(GasazipSite, SendsEveryQueryInTurnUntilAHitIsAccepted)
{
    // Nothing found anywhere: every distinct neighbour is asked, no lyrics page.
    EXPECT_EQ(
        GasazipProvider(song(u"Love Song (Acoustic Ver.)"_s, u"Nora Vale"_s, std::nullopt, u"Vale Band"_s)).parse(),
        std::nullopt);
    // Three forms of the title are tried with Nora Vale, then with Vale Band, then alone: as it
    // is, with punctuation turned into pluses, and without the bracketed part. A double plus
    // arises where a form already ends in one: Ver+ joined by + to Nora.
    EXPECT_EQ(targets(),
              (QList<QByteArray>{
                  "/search.html?word=Love+Song+(Acoustic+Ver.)+Nora+Vale",
                  "/search.html?word=Love+Song+Acoustic+Ver++Nora+Vale",
                  "/search.html?word=Love+Song++Nora+Vale",
                  "/search.html?word=Love+Song+(Acoustic+Ver.)+Vale+Band",
                  "/search.html?word=Love+Song+Acoustic+Ver++Vale+Band",
                  "/search.html?word=Love+Song++Vale+Band",
                  "/search.html?word=Love+Song+(Acoustic+Ver.)",
                  "/search.html?word=Love+Song+Acoustic+Ver+",
                  "/search.html?word=Love+Song+",
              }));

    // Two rejected hits, then an accepted one: exactly its lyrics page is fetched, and the walk ends.
    reset();
    serveSearch("Afterglow+Marlows", reply(200, noResultsPage()));
    // Hit 1 fails on the artist and hit 2 on the title, so 3 is the first accepted. Hit 4 comes
    // after it and is not asked for.
    serveSearch("Afterglow",
                reply(200,
                      searchPage(10,
                                 {{u"1"_s, u"Afterglow - Someone Else"_s},
                                  {u"2"_s, u"Run Along Home - The Marlows"_s},
                                  {u"3"_s, u"Afterglow - The Marlows"_s},
                                  {u"4"_s, u"Afterglow - Marlows"_s}})));
    serveLyrics("3", reply(200, lyricsPage(u"first<br />\nsecond"_s)));
    const auto record = GasazipProvider(song(u"Afterglow"_s, u"The Marlows"_s)).parse();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, u"3"_s);
    EXPECT_EQ(record->name, u"Afterglow"_s);
    EXPECT_EQ(record->artist, u"The Marlows"_s);
    EXPECT_EQ(record->lyricsString, u"first\nsecond"_s);
    EXPECT_EQ(record->accuracy, 82);
    // The first query has no entry in the table and gets the no-results page, so the title alone
    // follows.
    EXPECT_EQ(targets(),
              (QList<QByteArray>{"/search.html?word=Afterglow+The+Marlows", "/search.html?word=Afterglow",
                                 "/view.html?no=3"}));
}

TEST_F(GasazipSite, AcceptedHitWhoseLyricsFailEndsTheQuery)
{
    const QByteArray hits = searchPage(2, {{u"3"_s, u"Afterglow - Marlows"_s}, {u"4"_s, u"Afterglow - Marlows"_s}});
    // The padding precedes a complete lyrics page, so only the size can make this answer fail.
    FakeHttpAnswer big = reply(200, QByteArray(16 * 1024 * 1024, ' ') + lyricsPage(u"big"_s));
    FakeHttpAnswer resetMid = reply(200, lyricsPage(u"reset"_s));
    resetMid.resetMidBody = true;
    FakeHttpAnswer hangUp = reply(200, lyricsPage(u"hang-up"_s));
    hangUp.hangUp = true;
    FakeHttpAnswer slow = reply(200, lyricsPage(u"slow"_s));
    slow.delayMs = 3000;
    struct Case {
        const char* what;
        FakeHttpAnswer lyrics;
    };
    // Several answers carry usable lyrics along with their fault, as the 500 page does, so finding
    // text is not enough. The truncated one stops after 40 bytes, inside the opening tag of the
    // title cell.
    const Case cases[] = {
        {"missing", reply(404, {})},
        {"error 500", reply(500, lyricsPage(u"error page"_s))},
        {"no lyrics cell", reply(200, "<html><td class=\"blackbb\">Afterglow</td></html>")},
        {"empty lyrics", reply(200, lyricsPage(QString()))},
        {"truncated", reply(200, lyricsPage(u"la"_s).left(40))},
        {"in CP949",
         reply(200, *TextCodec::encode(QString::fromUtf8(lyricsPage(u"별빛 가사"_s)), TextCodec::Encoding::Cp949))},
        {"reset", resetMid},
        {"hang-up", hangUp},
        {"16 MiB", big},
        {"times out", slow},
    };
    // Shorter than the 3000 ms delay of the slow answer, which must run into it.
    const ScopedTimeout shortTimeout(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // Both queries lead to an acceptable hit but only the second has good lyrics, so id 8 in
        // the result proves that the walk went on.
        serveSearch("Afterglow+Marlows", reply(200, hits));
        serveSearch("Afterglow", reply(200, searchPage(1, {{u"8"_s, u"Afterglow - Marlows"_s}})));
        serveLyrics("3", c.lyrics);
        // Served with valid lyrics, so a wrong fetch would succeed and be noticed instead of
        // passing as a 404.
        serveLyrics("4", reply(200, lyricsPage(u"never asked"_s)));
        serveLyrics("8", reply(200, lyricsPage(u"good"_s)));
        const auto record = GasazipProvider(song(u"Afterglow"_s, u"Marlows"_s)).parse();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->sourceId, u"8"_s);
        EXPECT_EQ(record->lyricsString, u"good"_s);
        // Hit 4 would match too, but after an accepted hit no other hit of the same page is tried.
        EXPECT_EQ(targets(),
                  (QList<QByteArray>{"/search.html?word=Afterglow+Marlows", "/view.html?no=3",
                                     "/search.html?word=Afterglow", "/view.html?no=8"}));
    }
}

TEST_F(GasazipSite, BadSearchPagesGiveNothingAndTheNextQueryIsTried)
{
    const QByteArray hits = searchPage(1, {{u"3"_s, u"Afterglow - Marlows"_s}});
    struct Case {
        const char* what;
        FakeHttpAnswer search;
    };
    // The page without a hit marker states three results and has a link, but with id= in place of
    // no=. In the last case the id cannot go into an address, so the hit is lost and the next
    // query follows.
    const Case cases[] = {
        {"no results", reply(200, noResultsPage())},
        {"no hit marker",
         reply(200, u"3개의 가사가 검색되었습니다 <a href=\"/view.html?id=3\">Afterglow - Marlows</a>"_s.toUtf8())},
        {"in CP949", reply(200, *TextCodec::encode(QString::fromUtf8(hits), TextCodec::Encoding::Cp949))},
        {"error 500", reply(500, hits)},
        {"hang-up",
         [&] {
             // The lambda is called at once, so the table can hold a good answer with one field
             // changed.
             FakeHttpAnswer a = reply(200, hits);
             a.hangUp = true;
             return a;
         }()},
        {"reset",
         [&] {
             FakeHttpAnswer a = reply(200, hits);
             a.resetMidBody = true;
             return a;
         }()},
        {"16 MiB", reply(200, QByteArray(16 * 1024 * 1024, ' ') + hits)},
        {"times out",
         [&] {
             FakeHttpAnswer a = reply(200, hits);
             a.delayMs = 3000;
             return a;
         }()},
        {"unusable id", reply(200, searchPage(1, {{u"3&word=x"_s, u"Afterglow - Marlows"_s}}))},
    };
    const ScopedTimeout shortTimeout(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        serveSearch("Afterglow+Marlows", c.search);
        serveSearch("Afterglow", reply(200, searchPage(1, {{u"8"_s, u"Afterglow - Marlows"_s}})));
        // Lyrics exist for id 3, so a hit taken from a bad page would end in the wrong record.
        serveLyrics("3", reply(200, lyricsPage(u"never asked"_s)));
        serveLyrics("8", reply(200, lyricsPage(u"good"_s)));
        const auto record = GasazipProvider(song(u"Afterglow"_s, u"Marlows"_s)).parse();
        ASSERT_TRUE(record);
        EXPECT_EQ(record->sourceId, u"8"_s);
        EXPECT_EQ(targets(),
                  (QList<QByteArray>{"/search.html?word=Afterglow+Marlows", "/search.html?word=Afterglow",
                                     "/view.html?no=8"}));
    }
}

} // namespace
