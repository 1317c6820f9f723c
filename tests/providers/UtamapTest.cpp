/*
 * Drives the Utamap provider against one local fake server that plays both the Utamap site and the
 * Naver artist search. The first group of tests calls the static page and address helpers on
 * literal text, without any request. The fixture tests run a whole parse: title search, artist
 * search with official-name lookups if no title row is accepted, then the lyrics request for the
 * accepted row. They compare the exact list of requests as well as the result, because a skipped,
 * repeated or extra request is part of what is being checked. Answers are swapped under a mutex
 * shared with the server's threads.
 */
#include "providers/lyrics/UtamapProvider.h"

#include "platform/Http.h"
#include "ProviderTestSupport.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

// The fields go into the page unescaped, so a test that wants entities such as &amp; writes them
// itself. An empty field gives a row with that part blank.
struct Row {
    QString id;
    QString title;
    QString artist;
};

// A result page as the site lays it out: one "<tr bgColor=" row per song, each cell on its line.
QString resultPage(const QList<Row>& rows)
{
    // The heading row is a bare tr without bgColor, so it does not carry the marker of a song row.
    QString page =
        u"<html><body>\n<p>全 %1 件</p>\n<table>\n<tr><th>曲名</th><th>歌手名</th></tr>\n"_s.arg(rows.size());
    for (const Row& row : rows) {
        // Passing the three values to one arg call fills them in a single pass, so a percent sign
        // and digit inside a title would not be taken for a later placeholder. The closing A is
        // upper case, unlike the opening one, as in the hand-written rows of the broken-row test.
        page += u"<tr bgColor=#FFFFFF>\n<td class=ct160><a href=\"showkasi.php?surl=%1\">%2</A></td>\n"
                "<td class=ct120>%3</td>\n<td class=ct120>作詞者</td>\n</tr>\n"_s.arg(row.id, row.title, row.artist);
    }
    return page + u"</table>\n</body></html>\n"_s;
}

// Text the encoding cannot write fails the test but still returns an empty array, so the caller
// goes on instead of reading an empty optional.
QByteArray encoded(const QString& text, TextCodec::Encoding encoding)
{
    const std::optional<QByteArray> bytes = TextCodec::encode(text, encoding);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(QByteArray());
}

FakeHttpAnswer sjisPage(const QString& text)
{
    FakeHttpAnswer page = reply(200, encoded(text, TextCodec::Encoding::ShiftJis));
    page.contentType = "text/html; charset=Shift_JIS";
    return page;
}

// The count of zero is what marks a search that worked and found nothing. A page with neither this
// text nor song rows is treated differently: it ends the search.
const QString noHitsPage = u"<html><body><p>全 0 件</p></body></html>"_s;

// The Naver artist search page naming one official artist.
FakeHttpAnswer naverArtistPage(const QString& official)
{
    return reply(200,
                 u"<ul><li><a href=\"/artist/index.nhn?artistId=77\"><strong>%1</strong></a></li></ul>"_s.arg(official)
                     .toUtf8());
}

// The word is appended already percent-encoded. The whole prefix is compared literally, so the
// order of the keys is checked too.
const QByteArray titleSearch = "/searchkasi.php?searchname=title&sortname=1&pattern=1&word=";
const QByteArray artistSearch = "/searchkasi.php?searchname=artist&sortname=1&pattern=1&word=";
const QByteArray lyricsPath = "/phpflash/flashfalsephp.php?unum=";
// Shift_JIS percent-encodings of the texts the songs below use.
const QByteArray sakura = "%82%B3%82%AD%82%E7"; // さくら
const QByteArray hanako = "%82%CD%82%C8%82%B1"; // はなこ

// By default both searches report no hits, Naver knows no artist and the lyrics request succeeds.
// A test therefore replaces just the steps it is about, and a parse with nothing replaced asks for
// the title, then the artist, and ends there.
class UtamapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.onRequest("GET", "/searchkasi.php", [this](const FakeHttpRequest& request) {
            // Both searches share one path and differ in the first key of the query. Anything that
            // does not start with the title key is answered as an artist search.
            const bool byTitle = request.query.startsWith("searchname=title&");
            // The lock is held while the answer function runs, so such a function must not call
            // setTitle, setArtist or setLyrics, which take the same non-recursive mutex.
            std::lock_guard lock(mutex);
            return byTitle ? titleAnswer(request) : artistAnswer(request);
        });
        server.onRequest("GET", "/phpflash/flashfalsephp.php", [this](const FakeHttpRequest&) {
            std::lock_guard lock(mutex);
            return lyricsAnswer;
        });
        server.onRequest("GET", "/search.naver", [this](const FakeHttpRequest& request) {
            std::lock_guard lock(mutex);
            return naverAnswer(request);
        });
    }

    // Runs on the calling thread, without a work queue, so the cancel flag of the test's own
    // thread applies to it. Either field can be left out to try an incomplete song.
    std::optional<Candidate> parse(const std::optional<QString>& title, const std::optional<QString>& songArtist)
    {
        auto song = std::make_shared<Song>();
        song->setName(title);
        song->setArtist(songArtist);
        return UtamapProvider(song).parse();
    }

    // Hides the function of the same name in providertest. Plain strings let the expected lists be
    // written as literals and be printed readably when a comparison fails.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const FakeHttpRequest& request : server.requests())
            out.push_back(request.rawTarget.toStdString());
        return out;
    }

    // The server's threads read the answers under the mutex, also those of a connection from
    // an earlier case that is still being served: every change takes it too.
    void setTitle(FakeHttpAnswer answer)
    {
        std::lock_guard lock(mutex);
        titleAnswer = [answer](const FakeHttpRequest&) { return answer; };
    }
    void setArtist(FakeHttpAnswer answer)
    {
        std::lock_guard lock(mutex);
        artistAnswer = [answer](const FakeHttpRequest&) { return answer; };
    }
    void setLyrics(FakeHttpAnswer answer)
    {
        std::lock_guard lock(mutex);
        lyricsAnswer = std::move(answer);
    }

    // The answers and their mutex come before the server, so that they outlive its threads
    // (members end in reverse order): a connection still served at the end reads them.
    std::mutex mutex;
    std::function<FakeHttpAnswer(const FakeHttpRequest&)> titleAnswer = [](const FakeHttpRequest&) {
        return sjisPage(noHitsPage);
    };
    std::function<FakeHttpAnswer(const FakeHttpRequest&)> artistAnswer = [](const FakeHttpRequest&) {
        return sjisPage(noHitsPage);
    };
    std::function<FakeHttpAnswer(const FakeHttpRequest&)> naverAnswer = [](const FakeHttpRequest&) {
        return reply(200, u"검색결과가 없습니다"_s.toUtf8());
    };
    // The part up to and including the test2 marker is dropped by the provider, so the lyrics
    // expected from this answer start at the first さくら.
    FakeHttpAnswer lyricsAnswer = reply(200, u"test1=x&test2=さくら さくら\n弥生の空は"_s.toUtf8());
    FakeHttpServer server;
    ScopedService utamap{u"utamap"_s, server.baseUrl()};
    // Naver shares the server with Utamap, so that targets() shows the requests to both sites in
    // one sequence.
    ScopedService naver{u"naverSearch"_s, server.baseUrl()};
};

} // namespace

TEST(UtamapPages, HitRowsCutTitleArtistAndId)
{
    const QString page = resultPage({
        {u"1001"_s, u"A~B"_s, u"Tom &amp; Jerry"_s},
        {u""_s, u"No Id"_s, u"Someone"_s},
        {u"1003"_s, u""_s, u"No Title"_s},
        {u"1004"_s, u"No Artist"_s, u""_s},
        {u"k-090101-05"_s, u"&quot;Q&quot; &apos;n&apos;"_s, u"はなこ"_s},
    });
    // Rows two to four each lack one field, the id, the title or the artist, and are dropped. Of
    // five rows the first and the last remain, in page order.
    const QList<UtamapProvider::Hit> hits = UtamapProvider::hitRows(page);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].utamapID, u"1001"_s);
    // The title A~B comes back with spaces around the tilde, so names are already adjusted at this
    // stage while the entities of the artist are not.
    EXPECT_EQ(hits[0].name, u"A ~ B"_s);
    // Entities are replaced only after the official-artist lookup, which gets the artist as listed.
    EXPECT_EQ(hits[0].artist, u"Tom &amp; Jerry"_s);
    // An id need not be a number: it is kept as the text that follows surl= in the link.
    EXPECT_EQ(hits[1].utamapID, u"k-090101-05"_s);
    EXPECT_EQ(hits[1].artist, u"はなこ"_s);

    EXPECT_TRUE(UtamapProvider::hasNoHits(noHitsPage));
    EXPECT_FALSE(UtamapProvider::hasHitRows(noHitsPage));
    EXPECT_TRUE(UtamapProvider::hasHitRows(page));
}

TEST(UtamapPages, BrokenRowsGiveNothing)
{
    const QString cases[] = {
        u""_s,
        u"<tr bgColor="_s,
        u"<tr bgColor=#fff><a href=\"x?surl=12\">T</A></td>\n"_s, // no artist cell
        u"<tr bgColor=#fff><a href=\"x?surl=\">T</A></td>\n<td>A</td>\n"_s, // empty id
        u"<tr bgColor=#fff><a href=\"x\">T</A></td>\n<td>A</td>\n"_s, // no surl=
        u"<tr bgColor=#fff><td>A</td>\n<td>A</td>\n surl=5"_s, // no title link
        u"<tr bgColor=#fff>T</A><a href=\"x?surl=5\"></td>\n<td>A</td>\n"_s, // markers reordered
        u"<tr bgColor=#fff><a href=\"x?surl=5\">T</A></td>\n<td class=x"_s, // truncated
    };
    for (const QString& page : cases)
        EXPECT_TRUE(UtamapProvider::hitRows(page).isEmpty()) << page.toStdString();
}

TEST(UtamapPages, LyricsAnswer)
{
    EXPECT_EQ(UtamapProvider::lyricsFromAnswer(u"abc&test2=line one"_s), u"line one"_s);
    // The cut is made at the first marker; a second one belongs to the lyrics. Without a marker,
    // as in the next case, the whole text is taken and its entities stay as they are.
    EXPECT_EQ(UtamapProvider::lyricsFromAnswer(u"a&test2=b&test2=c"_s), u"b&test2=c"_s);
    EXPECT_EQ(UtamapProvider::lyricsFromAnswer(u"whole &amp; text"_s), u"whole &amp; text"_s);
    EXPECT_EQ(UtamapProvider::lyricsFromAnswer(u"abc&test2="_s), QString());
}

TEST(UtamapPages, RequestAddresses)
{
    const QString base = u"http://127.0.0.1:9"_s;
    // The plus sign passes through unchanged, since the word arrives with its spaces already
    // written as plus signs. The Japanese letters become their Shift_JIS bytes.
    EXPECT_EQ(UtamapProvider::searchUrl(base, u"title"_s, u"さくら+2"_s),
              QByteArray("http://127.0.0.1:9") + titleSearch + sakura + "+2");
    // An "&" of a title stays inside the word instead of starting a new key.
    EXPECT_EQ(UtamapProvider::searchUrl(base, u"title"_s, u"Tom+&+Jerry#1"_s),
              QByteArray("http://127.0.0.1:9") + titleSearch + "Tom+%26+Jerry%231");
    // Shift_JIS has no Hangul: there is no address for such a word.
    EXPECT_FALSE(UtamapProvider::searchUrl(base, u"artist"_s, u"별빛소녀"_s).has_value());
    EXPECT_EQ(UtamapProvider::lyricsUrl(base, u"12345"_s), QByteArray("http://127.0.0.1:9") + lyricsPath + "12345");
    // The slashes are encoded, so an id with dots and slashes cannot change the path; the dots
    // themselves need no encoding.
    EXPECT_EQ(UtamapProvider::lyricsUrl(base, u"1&x=2/../#"_s),
              QByteArray("http://127.0.0.1:9") + lyricsPath + "1%26x%3D2%2F..%2F%23");
}

TEST_F(UtamapTest, TitleSearchHitGivesLyrics)
{
    setTitle(sjisPage(resultPage({
        {u"900"_s, u"ほかの歌"_s, u"だれか"_s},
        {u"901"_s, u"さくら"_s, u"はなこ"_s},
    })));
    const std::optional<Candidate> result = parse(u"さくら"_s, u"はなこ"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->sourceId, u"901"_s);
    EXPECT_EQ(result->name, u"さくら"_s);
    EXPECT_EQ(result->artist, u"はなこ"_s);
    EXPECT_EQ(result->lyricsString, u"さくら さくら\n弥生の空は"_s);
    ASSERT_TRUE(result->accuracy.has_value());
    EXPECT_GE(*result->accuracy, 70);
    // Row 900 is passed over without a lyrics request, and an accepted title hit needs no Naver
    // lookup: two requests are enough.
    EXPECT_EQ(targets(),
              (std::vector<std::string>{(titleSearch + sakura).toStdString(), (lyricsPath + "901").toStdString()}));
}

TEST_F(UtamapTest, NoTitleHitsLeadToArtistSearchWithOfficialArtists)
{
    // Row by row: the first row's artist is unknown to Naver and keeps its listed name (and is
    // rejected), the second one's official name matches the song.
    setArtist(sjisPage(resultPage({
        {u"31"_s, u"さくら"_s, u"だれか"_s},
        {u"32"_s, u"さくら"_s, u"HANAKO"_s},
    })));
    {
        // Replaced by hand under the lock because this answer depends on the request, while the
        // setters store one fixed answer.
        std::lock_guard lock(mutex);
        naverAnswer = [](const FakeHttpRequest& request) {
            if (request.query.contains("HANAKO"))
                return naverArtistPage(u"はなこ"_s);
            return reply(200, u"검색결과가 없습니다"_s.toUtf8());
        };
    }
    const std::optional<Candidate> result = parse(u"さくら"_s, u"はなこ"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->sourceId, u"32"_s);
    EXPECT_EQ(result->artist, u"はなこ"_s);
    // A lookup is made just before its row is judged, so だれか comes first and the lyrics request
    // follows the accepted row. Utamap gets words in Shift_JIS but Naver gets UTF-8, hence the
    // different encodings of Japanese text.
    const std::vector<std::string> expected{
        (titleSearch + sakura).toStdString(),
        (artistSearch + hanako).toStdString(),
        "/search.naver?where=music_artist&query=%E3%81%A0%E3%82%8C%E3%81%8B",
        "/search.naver?where=music_artist&query=HANAKO",
        (lyricsPath + "32").toStdString(),
    };
    EXPECT_EQ(targets(), expected);
}

TEST_F(UtamapTest, EachListedArtistIsLookedUpOnceInASearch)
{
    // Three rows by one artist and one by another, none accepted: one lookup per artist.
    setArtist(sjisPage(resultPage({
        {u"41"_s, u"ほかの歌"_s, u"HANAKO"_s},
        {u"42"_s, u"べつの歌"_s, u"だれか"_s},
        {u"43"_s, u"ちがう歌"_s, u"HANAKO"_s},
        {u"44"_s, u"さいごの歌"_s, u"HANAKO"_s},
    })));
    naverAnswer = [](const FakeHttpRequest&) { return naverArtistPage(u"はなこ"_s); };
    EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value());
    // Lookups follow the first appearance of each artist: row 41 asks for HANAKO, row 42 for だれか,
    // and rows 43 and 44 reuse the first result. The official name matches the song, but the
    // differing titles still reject the rows, so no lyrics are requested.
    const std::vector<std::string> expected{
        (titleSearch + sakura).toStdString(),
        (artistSearch + hanako).toStdString(),
        "/search.naver?where=music_artist&query=HANAKO",
        "/search.naver?where=music_artist&query=%E3%81%A0%E3%82%8C%E3%81%8B",
    };
    EXPECT_EQ(targets(), expected);
    // The memo belongs to one search: the next one asks again.
    server.clearRequests();
    EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value());
    EXPECT_EQ(targets().size(), expected.size());
}

TEST_F(UtamapTest, RejectedTitleHitsLeadToArtistSearch)
{
    setTitle(sjisPage(resultPage({{u"1"_s, u"さくら"_s, u"だれか"_s}})));
    setArtist(sjisPage(resultPage({{u"2"_s, u"ほかの歌"_s, u"はなこ"_s}})));
    EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value());
    // だれか from the title page is not looked up, as official names are used in the artist search
    // only. はなこ is looked up although it already equals the song's artist.
    const std::vector<std::string> expected{
        (titleSearch + sakura).toStdString(),
        (artistSearch + hanako).toStdString(),
        "/search.naver?where=music_artist&query=%E3%81%AF%E3%81%AA%E3%81%93",
    };
    EXPECT_EQ(targets(), expected);
}

TEST_F(UtamapTest, TitlePageWithoutRowsStopsTheSearch)
{
    // Neither "全 0 件" nor rows: no artist search follows. The same for an error page.
    for (const FakeHttpAnswer& page : {sjisPage(u"<html>メンテナンス中</html>"_s), reply(500, {})}) {
        server.clearRequests();
        setTitle(page);
        EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value());
        // A single request also shows that an error status is not retried, unlike a connection
        // that closes without an answer.
        EXPECT_EQ(targets(), std::vector<std::string>{(titleSearch + sakura).toStdString()});
    }
}

TEST_F(UtamapTest, FailedSearchIsRetriedOnceAndReadAsEucJp)
{
    // Counted on the server's threads, hence atomic. The first request is hung up on and the later
    // ones get the page.
    std::atomic<int> calls = 0;
    // The second attempt is read as EUC-JP, so the page must be encoded that way for the title and
    // artist to match the song.
    const QByteArray eucPage = encoded(resultPage({{u"77"_s, u"さくら"_s, u"はなこ"_s}}), TextCodec::Encoding::EucJp);
    {
        std::lock_guard lock(mutex);
        titleAnswer = [&calls, eucPage](const FakeHttpRequest&) {
            return ++calls == 1 ? hungUp() : reply(200, eucPage);
        };
    }
    const std::optional<Candidate> result = parse(u"さくら"_s, u"はなこ"_s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->sourceId, u"77"_s);
    EXPECT_EQ(targets(),
              (std::vector<std::string>{(titleSearch + sakura).toStdString(), (titleSearch + sakura).toStdString(),
                                        (lyricsPath + "77").toStdString()}));
}

TEST_F(UtamapTest, BrokenSearchAnswersEndTheSearch)
{
    struct Case {
        const char* what;
        FakeHttpAnswer answer;
        // The expected number of title requests. An answer that arrives whole but cannot be
        // decoded is final after one; a failed transfer is tried once more, making two. No artist
        // search follows in either case.
        int requests;
    };
    // One byte over the limit is the smallest body that must be refused.
    const QByteArray huge(Http::maxBodyBytes + 1, 'a');
    const Case cases[] = {
        {"not Shift_JIS", reply(200, "<tr bgColor=\x82\xff\xfe"), 1},
        {"reset twice", resetAfter("<tr bgColor="), 2},
        {"hung up twice", hungUp(), 2},
        {"16 MiB and more twice", reply(200, huge), 2},
        {"hangs past the time-out twice", delayed(10000), 2},
    };
    // With 1500 ms against a delay of 10000 ms, both attempts give up long before the answer would
    // come, which keeps this case to about three seconds.
    const ScopedTimeout timeout(1500);
    for (const Case& c : cases) {
        server.clearRequests();
        setTitle(c.answer);
        EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value()) << c.what;
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    }
}

TEST_F(UtamapTest, BrokenLyricsAnswersGiveNothing)
{
    // The search finds an acceptable row in each round, so a missing result can be put down to the
    // lyrics answer alone.
    setTitle(sjisPage(resultPage({{u"5"_s, u"さくら"_s, u"はなこ"_s}})));
    // The first error page carries the marker on purpose: its text would pass for lyrics if the
    // status were ignored. Likewise the text received before a reset must not be kept as if it
    // were complete, and the bytes FF and FE never occur in UTF-8.
    const FakeHttpAnswer cases[] = {
        reply(500, "&test2=Internal Server Error"),
        reply(404, "Not Found"),
        reply(200, "&test2=\xff\xfe"),
        resetAfter("&test2=cut"),
        hungUp(),
        reply(200, QByteArray(Http::maxBodyBytes + 1, 'a')),
        delayed(10000),
    };
    const ScopedTimeout timeout(1500);
    for (const FakeHttpAnswer& broken : cases) {
        setLyrics(broken);
        EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value()) << broken.status;
    }
    // An empty text after the marker is still lyrics.
    setLyrics(reply(200, "abc&test2="));
    const std::optional<Candidate> result = parse(u"さくら"_s, u"はなこ"_s);
    ASSERT_TRUE(result.has_value());
    // The candidate exists and its text is empty, which differs from having no candidate. QString
    // compares a null and an empty string as equal, so either satisfies this.
    EXPECT_EQ(result->lyricsString, QString());
}

TEST_F(UtamapTest, WordsShiftJisCannotWriteSkipTheirSearch)
{
    // A Hangul title skips the title search; the artist search still runs (its one row, another
    // song, is rejected).
    setArtist(sjisPage(resultPage({{u"8"_s, u"さくら"_s, u"はなこ"_s}})));
    EXPECT_FALSE(parse(u"사랑"_s, u"はなこ"_s).has_value());
    // No title request appears at all: a word without an address is skipped, not sent empty or
    // with replacement characters.
    EXPECT_EQ(targets(),
              (std::vector<std::string>{(artistSearch + hanako).toStdString(),
                                        "/search.naver?where=music_artist&query=%E3%81%AF%E3%81%AA%E3%81%93"}));
    // With both in Hangul nothing is asked.
    server.clearRequests();
    EXPECT_FALSE(parse(u"사랑"_s, u"별빛소녀"_s).has_value());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UtamapTest, SongNumberFromThePageStaysOneValue)
{
    // Sent as it stands, this id would start a second unum key at the ampersand and lose
    // everything from the hash sign on. Encoded, it reaches the server as one value.
    setTitle(sjisPage(resultPage({{u"1&unum=2#x"_s, u"さくら"_s, u"はなこ"_s}})));
    ASSERT_TRUE(parse(u"さくら"_s, u"はなこ"_s).has_value());
    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].path, "/phpflash/flashfalsephp.php");
    EXPECT_EQ(requests[1].query, "unum=1%26unum%3D2%23x");
}

TEST_F(UtamapTest, MissingFieldsOrCancelAskNothing)
{
    EXPECT_FALSE(parse(std::nullopt, u"はなこ"_s).has_value());
    EXPECT_FALSE(parse(u"さくら"_s, std::nullopt).has_value());
    EXPECT_FALSE(UtamapProvider(nullptr).parse().has_value());
    // The flag belongs to the thread, and later tests run on this same one, so it has to be
    // lowered again after the call.
    WorkQueue::setCurrentThreadCancelled(true);
    EXPECT_FALSE(parse(u"さくら"_s, u"はなこ"_s).has_value());
    WorkQueue::setCurrentThreadCancelled(false);
    // One check covers the four calls above: each must give up before its first request.
    EXPECT_TRUE(server.requests().isEmpty());
}
