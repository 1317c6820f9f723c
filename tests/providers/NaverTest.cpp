/*
 * Tests NaverProvider at two levels: its static functions for building queries and cutting pages,
 * and whole searches against two local HTTP servers. A search takes a list of query texts from the
 * song, asks for a search page per query, reads the first track id from it, fetches that track's
 * lyrics page and accepts or rejects the candidate by its accuracy. The fixture answers from two
 * tables that the tests fill before running the provider. Most of the search tests then compare
 * the exact targets received, so order, count and encoding are checked together.
 */
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

#include "ProviderTestSupport.h"
#include "platform/TextCodec.h"
#include "providers/lyrics/NaverProvider.h"
#include "search/SongMatch.h"
#include "support/ScopedLanguage.h"

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

// Fixture pages built from the markers the Naver pages carry, in UTF-8 as the site sends them.
QByteArray searchPage(const QByteArray& trackId)
{
    // The wanted track comes first and a second, valid one with id 99999 follows, so a parser that
    // takes the wrong link, or moves on after refusing the first, is found out.
    return "<html><body><ul class=\"lyric_list\">"
           "<li><a href=\"/lyric/index.nhn?trackId="
        + trackId
        + "\" class=\"title\">Song</a></li>"
          "<li><a href=\"/lyric/index.nhn?trackId=99999\" class=\"title\">Other</a></li>"
          "</ul></body></html>";
}

// Answers any query for which a test has set nothing, which makes "nothing found" the default of
// the fixture.
QByteArray noResultsPage()
{
    return u"<html><body><p class=\"no_result\">'Afterglow'에 대한 검색결과가 없습니다.</p></body></html>"_s.toUtf8();
}

// Title and artist each appear both as an attribute and as link text. The footer after the lyrics
// repeats the "return false;" marker with the title "more", so the parser has to use the first
// marker and end the lyrics at the closing div.
QByteArray lyricsPage(const QString& title, const QString& artist, const QString& lyrics)
{
    return (u"<html><body><div class=\"info\">"
            "<a href=\"#\" class=\"title\" onclick=\"nclk(); return false;\" title=\""_s
            + title + u"\">"_s + title + u"</a><span class=\"artist\"><a href=\"/artist?id=7\" title=\""_s + artist
            + u"\">"_s + artist + u"</a></span></div><div id=\"lyricText\" class=\"show_lyrics\">"_s + lyrics
            + u"</div><div class=\"footer\"><a onclick=\"x(); return false;\" title=\"more\">more</a></div>"
              "</body></html>"_s)
        .toUtf8();
}

// Gives the target as the server records it. The query has to be percent-encoded already, since
// nothing is encoded here.
QByteArray searchTarget(const QByteArray& query)
{
    return "/search.naver?where=music_lyric&query=" + query;
}

// Two local sites, one per Naver host, that answer from tables and record what they are asked.
class NaverSites : public ::testing::Test {
protected:
    void SetUp() override
    {
        search.onRequest("GET", "/search.naver", [this](const FakeHttpRequest& request) {
            // The table key is the raw text after "query=", which is 6 characters long. This works
            // because query is the last parameter of the address; the value is not decoded, so
            // tests write "%26" and not "&".
            const QByteArray query = request.query.mid(request.query.indexOf("query=") + 6);
            // Keeps a handler and the serve functions from using the table at the same time; the
            // answer is copied out while the lock is held.
            std::lock_guard lock(mutex);
            const auto found = searchAnswers.find(query);
            return found != searchAnswers.end() ? found->second : reply(200, noResultsPage());
        });
        music.onRequest("GET", "/lyric/index.nhn", [this](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex);
            // The whole query is the key here, so tests register a lyrics page as "trackId=111".
            const auto found = lyricsAnswers.find(request.query);
            return found != lyricsAnswers.end() ? found->second : reply(404, {});
        });
    }

    // Any other query gets the no-results page; any other lyrics page is missing.
    void serveSearch(const QByteArray& rawQueryValue, const FakeHttpAnswer& answer)
    {
        std::lock_guard lock(mutex);
        // Assigning replaces an earlier answer for the same query, which lets a test reuse one
        // query for a series of cases.
        searchAnswers[rawQueryValue] = answer;
    }
    void serveLyrics(const QByteArray& rawQuery, const FakeHttpAnswer& answer)
    {
        std::lock_guard lock(mutex);
        lyricsAnswers[rawQuery] = answer;
    }

    // The servers come before the services below, whose initialisers read the server addresses.
    FakeHttpServer search;
    FakeHttpServer music;
    ScopedService searchService{u"naverSearch"_s, search.baseUrl()};
    ScopedService musicService{u"naverMusic"_s, music.baseUrl()};
    std::mutex mutex;
    std::map<QByteArray, FakeHttpAnswer> searchAnswers;
    std::map<QByteArray, FakeHttpAnswer> lyricsAnswers;
};

// The list has ten entries: an empty one at index 0, then three forms of the title with the
// artist, three with the album artist and three of the title alone. In the third form the space
// before the dropped bracket stays and meets the joining plus, hence "Love+Song++Nora+Vale".
TEST(NaverQueries, ListFollowsTheTableAndSkipsOnlyNeighbours)
{
    EXPECT_EQ(NaverProvider::queryList(u"Love Song (Acoustic Ver.)"_s, u"Nora Vale"_s, u"Vale Band"_s),
              (QStringList{QString(), u"Love+Song+(Acoustic+Ver.)+Nora+Vale"_s, u"Love+Song+Acoustic+Ver++Nora+Vale"_s,
                           u"Love+Song++Nora+Vale"_s, u"Love+Song+(Acoustic+Ver.)+Vale+Band"_s,
                           u"Love+Song+Acoustic+Ver++Vale+Band"_s, u"Love+Song++Vale+Band"_s,
                           u"Love+Song+(Acoustic+Ver.)"_s, u"Love+Song+Acoustic+Ver+"_s, u"Love+Song+"_s}));
    // An absent or empty album artist leaves out its three entries.
    EXPECT_EQ(NaverProvider::queryList(u"Glow"_s, u"Nora"_s, std::nullopt).size(), 7);
    // Ten entries less the three for the album artist leave seven. The equal forms of "Glow" are
    // still counted, so the list itself keeps duplicates and the skipping happens when the queries
    // are sent.
    EXPECT_EQ(NaverProvider::queryList(u"Glow"_s, u"Nora"_s, QString()).size(), 7);
}

// The plus signs that stand for spaces pass through unchanged, while "&" becomes %26 and "="
// becomes %3D. The lone surrogate D800 at the end has no UTF-8 form, which is why it yields no
// address.
TEST(NaverQueries, TitleTextCannotAddQueryParameters)
{
    // "&" and "=" of a title stay part of the query value; the fixed shape of the address does not change.
    EXPECT_EQ(NaverProvider::searchUrl(u"http://h"_s, u"Tom+&+Jerry+a=b"_s),
              QByteArray("http://h/search.naver?where=music_lyric&query=Tom+%26+Jerry+a%3Db"));
    EXPECT_EQ(NaverProvider::searchUrl(u"http://h"_s, u"별빛+소녀"_s),
              QByteArray("http://h/search.naver?where=music_lyric&query=%EB%B3%84%EB%B9%9B+%EC%86%8C%EB%85%80"));
    // A text that cannot be encoded gives no address at all, not one with an empty query.
    EXPECT_EQ(NaverProvider::searchUrl(u"http://h"_s, QString(QChar(0xD800))), std::nullopt);
}

// An id is made of ASCII letters and digits, and anything else is refused because the id is put
// into the address of the lyrics page.
TEST(NaverPages, TrackIdIsTheFirstListedAndMustBePlain)
{
    EXPECT_EQ(NaverProvider::trackIdFromSearchPage(QString::fromUtf8(searchPage("3141592"))), u"3141592"_s);
    EXPECT_EQ(NaverProvider::trackIdFromSearchPage(QString::fromUtf8(searchPage("a1B2"))), u"a1B2"_s);
    // The last entry holds full-width digits: Unicode counts them as digits, but they are not
    // ASCII and have to be refused too.
    const QByteArray refused[] = {"",     "12/../../admin", "12&where=x",      "12?x", "12%26",
                                  "12 3", "12#x",           "@evil.example/x", "１２"};
    // Every page here also lists the valid id 99999 after the refused one, so the result shows
    // that a bad first id does not lead to the second.
    for (const QByteArray& id : refused)
        EXPECT_EQ(NaverProvider::trackIdFromSearchPage(QString::fromUtf8(searchPage(id))), std::nullopt)
            << id.constData();
    // The no-results notice decides even when a usable listing follows it on the same page.
    EXPECT_EQ(NaverProvider::trackIdFromSearchPage(QString::fromUtf8(noResultsPage() + searchPage("1"))), std::nullopt);
    EXPECT_EQ(NaverProvider::trackIdFromSearchPage(u"<a href=\"/lyric/index.nhn\">x</a>"_s), std::nullopt);
}

TEST(NaverPages, LyricsPageGivesTitleArtistAndCleanedLyrics)
{
    // The lyrics mix what is converted with what is not: &#39; is an apostrophe and &#44032; is
    // the syllable 가 (U+AC00), while the b tag and "&amp;" have to come through as written.
    const auto record = NaverProvider::recordFromLyricsPage(QString::fromUtf8(
        lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"It&#39;s late<br/>두 번째 &#44032;<br/><b>&amp;</b>"_s)));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, u"Afterglow"_s);
    EXPECT_EQ(record->artist, u"Marlows"_s);
    // Only "<br/>" and decimal references are touched; other tags and entities stay.
    EXPECT_EQ(record->lyricsString, u"It's late\n두 번째 가\n<b>&amp;</b>"_s);
    // The function sees just the page and has no song to compare it with, so the accuracy is still
    // unset at this point.
    EXPECT_FALSE(record->accuracy);
}

TEST(NaverPages, LyricsPageWithoutItsFieldsGivesNothing)
{
    const QString good = QString::fromUtf8(lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"la"_s));
    // Each case breaks one thing in an otherwise good page: an empty field, a missing marker, a
    // cut or a wrong order. The fourth puts the site's age-restriction notice where the lyrics
    // belong, which must not be returned as lyrics. Removing the title marker also removes it from
    // the footer, so no later link can stand in for it.
    const QString cases[] = {
        QString::fromUtf8(lyricsPage(QString(), u"Marlows"_s, u"la"_s)),
        QString::fromUtf8(lyricsPage(u"Afterglow"_s, QString(), u"la"_s)),
        QString::fromUtf8(lyricsPage(u"Afterglow"_s, u"Marlows"_s, QString())),
        QString::fromUtf8(
            lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"해당 컨텐츠는 19세 미만의 청소년은 이용하실 수 없습니다"_s)),
        QString(good).remove(u"return false;\" "_s), // no title marker
        QString(good).remove(u"show_lyrics\">"_s), // no lyrics marker
        good.left(good.indexOf(u"title=\"Marlows"_s)), // truncated before the artist
        // The artist's title attribute only before the title marker: nothing after it.
        u"<a title=\"Marlows\">M</a><a onclick=\"return false;\" title=\"Afterglow\">A</a>"
        "<div class=\"show_lyrics\">la</div>"_s,
        QString(),
    };
    for (const QString& page : cases)
        EXPECT_EQ(NaverProvider::recordFromLyricsPage(page), std::nullopt) << page.toStdString();
}

TEST_F(NaverSites, SongWithoutArtistAsksNothing)
{
    // The song has a name but no artist. Both this and a null song have to end before the first
    // request.
    auto s = std::make_shared<Song>();
    s->setName(u"Afterglow"_s);
    EXPECT_EQ(NaverProvider(s).parse(), std::nullopt);
    EXPECT_EQ(NaverProvider(nullptr).parse(), std::nullopt);
    EXPECT_TRUE(search.requests().isEmpty());
}

TEST_F(NaverSites, SendsEveryQueryInTurnAndSkipsEqualNeighbours)
{
    // A song with the raw query values expected for it, in the order of sending.
    struct Case {
        std::shared_ptr<Song> song;
        QList<QByteArray> queries;
    };
    // The second case has nine different forms and sends all nine non-empty entries. In the third
    // the artist and album artist are equal, so entries 4 to 6 repeat 1 to 3, and the title has a
    // single form: 3 + 1 = 4 addresses.
    const Case cases[] = {
        // One-word title and artist: options 1, 2 and 4 agree, so entries 2, 3, 8 and 9 are skipped.
        {song(u"Afterglow"_s, u"Marlows"_s), {"Afterglow+Marlows", "Afterglow"}},
        {song(u"Love Song (Acoustic Ver.)"_s, u"Nora Vale"_s, std::nullopt, u"Vale Band"_s),
         {"Love+Song+(Acoustic+Ver.)+Nora+Vale", "Love+Song+Acoustic+Ver++Nora+Vale", "Love+Song++Nora+Vale",
          "Love+Song+(Acoustic+Ver.)+Vale+Band", "Love+Song+Acoustic+Ver++Vale+Band", "Love+Song++Vale+Band",
          "Love+Song+(Acoustic+Ver.)", "Love+Song+Acoustic+Ver+", "Love+Song+"}},
        // Equal entries that are not neighbours are asked for, but each address is sent once
        // within the search: the later ones are answered by what the first brought.
        {song(u"Glow"_s, u"Nora (Live)"_s, std::nullopt, u"Nora (Live)"_s),
         {"Glow+Nora+(Live)", "Glow+Nora+Live+", "Glow+Nora+", "Glow"}},
        {song(u"별빛"_s, u"소녀"_s), {"%EB%B3%84%EB%B9%9B+%EC%86%8C%EB%85%80", "%EB%B3%84%EB%B9%9B"}},
    };
    for (const Case& c : cases) {
        // The fixture's server is shared by all cases, so the requests of the previous one have to
        // be dropped before counting.
        search.clearRequests();
        EXPECT_EQ(NaverProvider(c.song).parse(), std::nullopt);
        QList<QByteArray> expected;
        for (const QByteArray& query : c.queries)
            expected << searchTarget(query);
        // Comparing whole lists checks the order and the number of requests at once. Each case
        // sets a song name, so reading it for the message is valid.
        EXPECT_EQ(targets(search), expected) << c.song->name()->toStdString();
        // The no-results page ends each query before the lyrics page.
        EXPECT_TRUE(music.requests().isEmpty());
    }
}

TEST_F(NaverSites, EntitiesOfTitleAndArtistAreDecodedBeforeTheValidation)
{
    // The apostrophe is sent as it is and just the "&" is encoded; the table key has to match that
    // spelling exactly.
    serveSearch("Salt+%26+Pepper's+Nora+Vale", reply(200, searchPage("111")));
    // Covers the three ways of writing an entity: named (&amp;), decimal (&#39;) and hexadecimal,
    // where &#x56; is "V".
    serveLyrics(
        "trackId=111",
        reply(200, lyricsPage(u"Salt &amp; Pepper&#39;s"_s, u"&quot;Nora &#x56;ale&quot;"_s, u"la &amp; la"_s)));
    const auto record = NaverProvider(song(u"Salt & Pepper's"_s, u"Nora Vale"_s)).parse();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, u"Salt & Pepper's"_s);
    EXPECT_EQ(record->artist, u"\"Nora Vale\""_s);
    // Judged as the same title and artist written plainly.
    Candidate plain;
    plain.name = u"Salt & Pepper's"_s;
    plain.artist = u"\"Nora Vale\""_s;
    // The expected score is calculated from the plain spelling instead of being written as a
    // number, so the test checks the decoding and does not depend on the scoring rules.
    EXPECT_EQ(record->accuracy, SongMatch::accuracy(*song(u"Salt & Pepper's"_s, u"Nora Vale"_s), plain));
    // The lyrics are body text: only "<br/>" and decimal references, as before.
    EXPECT_EQ(record->lyricsString, u"la &amp; la"_s);
}

TEST_F(NaverSites, APageThatSeveralQueriesLeadToIsFetchedOnce)
{
    // Both queries list the same track, whose candidate is another song's.
    serveSearch("Afterglow+Marlows", reply(200, searchPage("111")));
    // Both queries are still sent, since their addresses differ; what is saved is the second fetch
    // of the lyrics page they share.
    serveSearch("Afterglow", reply(200, searchPage("111")));
    serveLyrics("trackId=111", reply(200, lyricsPage(u"Afterglow"_s, u"Someone Else"_s, u"wrong"_s)));
    EXPECT_EQ(NaverProvider(song(u"Afterglow"_s, u"Marlows"_s)).parse(), std::nullopt);
    EXPECT_EQ(targets(search), (QList<QByteArray>{searchTarget("Afterglow+Marlows"), searchTarget("Afterglow")}));
    EXPECT_EQ(targets(music), (QList<QByteArray>{"/lyric/index.nhn?trackId=111"}));
    // A new search asks again: the answers are kept for one search only.
    EXPECT_EQ(NaverProvider(song(u"Afterglow"_s, u"Marlows"_s)).parse(), std::nullopt);
    // The requests were not cleared in between, so two means one fetch for each of the two
    // searches.
    EXPECT_EQ(targets(music).size(), 2);
}

// The better candidate is rejected first and the worse one second, so a provider that reported the
// last rejection would give the wrong reason.
TEST_F(NaverSites, TheClosestRejectedCandidateIsTheReason)
{
    serveSearch("Afterglow+The+Marlows", reply(200, searchPage("111")));
    serveSearch("Afterglow", reply(200, searchPage("222")));
    serveLyrics("trackId=111", reply(200, lyricsPage(u"Afterglow (Remix)"_s, u"The Marlows"_s, u"remix"_s)));
    serveLyrics("trackId=222", reply(200, lyricsPage(u"Afterglow"_s, u"Someone Else"_s, u"other"_s)));
    // The reasons, which `search --verbose` prints, in the language in use.
    const struct {
        // One row per language, with the text expected after a rejection and the text expected
        // when nothing was listed.
        const char* language;
        QString rejected, none;
    } cases[] = {
        {"en",
         u"rejected by validation: \u00abAfterglow (Remix)\u00bb by \u00abThe Marlows\u00bb, accuracy 61, 70 needed"_s,
         u"no search results"_s},
        {"ko",
         u"검증에서 거부됨: \u00abAfterglow (Remix)\u00bb, 아티스트 \u00abThe Marlows\u00bb, 정확도 61, 70 필요"_s,
         u"검색 결과가 없습니다"_s},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each language is set up afresh.
        ScopedLanguage language(QString::fromLatin1(c.language));
        // Without the language in place the texts below would be compared with those of another
        // one, so the test stops here instead.
        ASSERT_TRUE(language.installed());
        NaverProvider parser(song(u"Afterglow"_s, u"The Marlows"_s));
        const ProviderAnswer rejected = parser.answer();
        EXPECT_EQ(rejected.candidate, std::nullopt);
        // The remix came closer (accuracy 61) than the other artist's song (17).
        EXPECT_EQ(rejected.reason, c.rejected);
        // The reason has to be recognised as a rejection in both languages, and the "no results"
        // reason below must not be.
        EXPECT_TRUE(Provider::isRejection(rejected.reason));

        // Nothing listed at all: the site's own answer is the reason.
        NaverProvider nothing(song(u"Glow"_s, u"Nora"_s));
        const ProviderAnswer none = nothing.answer();
        EXPECT_EQ(none.candidate, std::nullopt);
        EXPECT_EQ(none.reason, c.none);
        EXPECT_FALSE(Provider::isRejection(none.reason));
    }
}

// The first query leads to the right title by another artist, which is rejected; the second leads
// to a candidate that is good enough although its artist lacks "The".
TEST_F(NaverSites, FirstAcceptedCandidateWins)
{
    serveSearch("Afterglow+The+Marlows", reply(200, searchPage("111")));
    serveSearch("Afterglow", reply(200, searchPage("222")));
    serveLyrics("trackId=111", reply(200, lyricsPage(u"Afterglow"_s, u"Someone Else"_s, u"wrong"_s)));
    serveLyrics("trackId=222", reply(200, lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"first<br/>second"_s)));

    const auto record = NaverProvider(song(u"Afterglow"_s, u"The Marlows"_s)).parse();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, u"Afterglow"_s);
    EXPECT_EQ(record->artist, u"Marlows"_s);
    EXPECT_EQ(record->lyricsString, u"first\nsecond"_s);
    // The artist differs from "The Marlows", which costs accuracy, but 82 is still above the 70
    // needed.
    EXPECT_EQ(record->accuracy, 82);
    // The rejected candidate of the first query leads to the second query, whose candidate ends the walk.
    EXPECT_EQ(targets(search), (QList<QByteArray>{searchTarget("Afterglow+The+Marlows"), searchTarget("Afterglow")}));
    EXPECT_EQ(targets(music), (QList<QByteArray>{"/lyric/index.nhn?trackId=111", "/lyric/index.nhn?trackId=222"}));
}

// In each case the first query runs into one failure, on the search page or on the lyrics page,
// and the second query leads to the good track 222. The search has to survive the failure and
// return the second track.
TEST_F(NaverSites, EveryFailureGivesNothingAndTheNextQueryIsTried)
{
    const QByteArray good = lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"good"_s);
    // The padding stands before the page, so the useful part comes after 16 MiB of spaces.
    FakeHttpAnswer big = reply(200, QByteArray(16 * 1024 * 1024, ' ') + good);
    FakeHttpAnswer reset = reply(200, good);
    reset.resetMidBody = true;
    FakeHttpAnswer hangUp = reply(200, good);
    hangUp.hangUp = true;
    FakeHttpAnswer slow = reply(200, good);
    slow.delayMs = 3000;
    // One failure: the search answer for the first query and, if the search page is usable, the
    // answer for the lyrics page of track 111.
    struct Case {
        const char* what;
        FakeHttpAnswer search;
        std::optional<FakeHttpAnswer> lyrics; // none: the lyrics page must not be asked for
    };
    // Most failing answers still carry usable content, such as track id 111 or the good lyrics, so
    // it is the status, transfer, size or encoding that has to stop them. The CP949 pages keep
    // their markers readable as ASCII, but the Korean text in them is not valid UTF-8.
    const Case cases[] = {
        {"no results", reply(200, noResultsPage()), {}},
        {"no track id", reply(200, "<html><a href=\"/lyric/index.nhn\">x</a></html>"), {}},
        {"track id that would change the address", reply(200, searchPage("1&x=2")), {}},
        {"search page in CP949",
         reply(200, *TextCodec::encode(u"<a href=\"?trackId=111\">별빛</a>"_s, TextCodec::Encoding::Cp949)),
         {}},
        {"search error 500", reply(500, searchPage("111")), {}},
        {"search reset",
         [] {
             // The lambda is called on the spot, as a way to set a flag on an answer inside the
             // initialiser list.
             FakeHttpAnswer a = reply(200, searchPage("111"));
             a.resetMidBody = true;
             return a;
         }(),
         {}},
        {"search 16 MiB", reply(200, QByteArray(16 * 1024 * 1024, ' ') + searchPage("111")), {}},
        {"search times out",
         [] {
             FakeHttpAnswer a = reply(200, searchPage("111"));
             a.delayMs = 3000;
             return a;
         }(),
         {}},
        {"lyrics error 500", reply(200, searchPage("111")), reply(500, good)},
        {"lyrics reset", reply(200, searchPage("111")), reset},
        {"lyrics hang-up", reply(200, searchPage("111")), hangUp},
        {"lyrics 16 MiB", reply(200, searchPage("111")), big},
        {"lyrics times out", reply(200, searchPage("111")), slow},
        {"lyrics in CP949", reply(200, searchPage("111")),
         reply(200,
               *TextCodec::encode(u"<a onclick=\"return false;\" title=\"별빛\"></a><a title=\"소녀\"></a>"
                                  "<div class=\"show_lyrics\">가사</div>"_s,
                                  TextCodec::Encoding::Cp949))},
        {"lyrics truncated", reply(200, searchPage("111")), reply(200, good.left(good.indexOf("show_lyrics")))},
        {"age restricted", reply(200, searchPage("111")),
         reply(200,
               lyricsPage(u"Afterglow"_s, u"Marlows"_s, u"해당 컨텐츠는 19세 미만의 청소년은 이용하실 수 없습니다"_s))},
    };
    // Shorter than the 3000 ms delay of the slow answers, so those cases run into the timeout and
    // do not simply finish late.
    const ScopedTimeout shortTimeout(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        search.clearRequests();
        music.clearRequests();
        serveSearch("Afterglow+Marlows", c.search);
        serveSearch("Afterglow", reply(200, searchPage("222")));
        // When the case has no lyrics answer, track 111 still serves a good page. Asking for it
        // would then succeed and appear in the recorded targets, where the last check finds it.
        serveLyrics("trackId=111", c.lyrics.value_or(reply(200, good)));
        serveLyrics("trackId=222", reply(200, good));

        const auto record = NaverProvider(song(u"Afterglow"_s, u"Marlows"_s)).parse();
        ASSERT_TRUE(record);
        // Tracks 111 and 222 can serve the same lyrics, so this line alone does not tell which was
        // used; the target lists below do.
        EXPECT_EQ(record->lyricsString, u"good"_s);
        EXPECT_EQ(targets(search).size(), 2);
        QList<QByteArray> lyricsTargets;
        // Track 111 is expected among the requests just for the cases that fail on the lyrics
        // page; a failure on the search page must lead straight to 222.
        if (c.lyrics)
            lyricsTargets << "/lyric/index.nhn?trackId=111";
        lyricsTargets << "/lyric/index.nhn?trackId=222";
        EXPECT_EQ(targets(music), lyricsTargets);
    }
}

} // namespace
