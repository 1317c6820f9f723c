/*
 * Tests LrclibProvider from a player track to the Candidate it returns, over a local HTTP server.
 * parseTimed() gives synced lines or word of an instrumental, and parse() gives plain text from
 * the same kind of answer. The first tests serve one fixed reply to the direct lookup and check
 * the request and the reading of the reply. The later ones put a small fake database behind the
 * server, so that the provider also has to search and to choose between similar records.
 */
#include "providers/lyrics/LrclibProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "core/TimedLyrics.h"
#include "platform/Http.h"
#include "support/FakeHttpServer.h"
#include "support/FakeLrclibDatabase.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

// A player track that knows its length, as an MPRIS player says it.
std::shared_ptr<Song> songOf(const QString& album, std::optional<double> seconds)
{
    // The title holds an ampersand on purpose: sent unencoded, it would split the query into one
    // more parameter.
    const std::shared_ptr<FakeTrack> track = FakeTrack::fixed(u"id-1"_s, u"Afterglow & Co"_s, album, u"The Marlows"_s);
    // An empty value means the player does not know the length, which is not the same as a length
    // of zero.
    track->state->duration = seconds;
    return Song::fromTrack(track);
}

// Fills in the opening of a record that matches songOf(). The fields passed in must not end with a
// comma, since the closing brace follows directly.
QByteArray answerWith(const QByteArray& fields)
{
    return R"({"id":7,"trackName":"Afterglow & Co","artistName":"The Marlows","albumName":"Hush!","duration":201,)"
        + fields + "}";
}

const QByteArray kTimedAndPlain = answerWith(
    R"("instrumental":false,"plainLyrics":"first\nsecond","syncedLyrics":"[00:01.00] first\n[00:02.50] second")");

class LrclibTest : public ::testing::Test {
protected:
    // Calling it again replaces the earlier reply, which the table test relies on. Only the direct
    // lookup is served, so a search finds nothing here.
    void answer(int status, const QByteArray& body)
    {
        server.on("GET", "/api/get", providertest::reply(status, body, "application/json"));
    }

    providertest::ScopedTimeout timeout{1500};
    FakeHttpServer server;
    ScopedService service{u"lrclib"_s, server.baseUrl()};
};

TEST_F(LrclibTest, AsksByTitleArtistAlbumAndLengthAndReadsTheTimedLines)
{
    answer(200, kTimedAndPlain);
    const std::optional<Candidate> timed = LrclibProvider(songOf(u"Hush!"_s, 200.6)).parseTimed();

    // A direct hit with the exact tags needs no second request.
    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/get");
    const QUrlQuery query(QString::fromLatin1(request.query));
    EXPECT_EQ(query.queryItemValue(u"track_name"_s, QUrl::FullyDecoded), u"Afterglow & Co"_s);
    EXPECT_EQ(query.queryItemValue(u"artist_name"_s, QUrl::FullyDecoded), u"The Marlows"_s);
    EXPECT_EQ(query.queryItemValue(u"album_name"_s, QUrl::FullyDecoded), u"Hush!"_s);
    // The length is rounded to whole seconds and not cut off: 200.6 is sent as 201.
    EXPECT_EQ(query.queryItemValue(u"duration"_s), u"201"_s);
    EXPECT_EQ(query.queryItems().size(), 4) << "an & of the title stays inside its value";
    EXPECT_TRUE(request.header("User-Agent").startsWith("Yolvi/")) << request.header("User-Agent").constData();
    // Name, version and home page, as the database asks of its clients.
    EXPECT_EQ(request.header("User-Agent"), Http::userAgent() + " (https://yolvi.net)");

    ASSERT_TRUE(timed);
    const float sentinel = TimedLyrics::sentinelTime();
    // The times and lines run in parallel, six entries each. Two blank lines at -1 stand in front
    // and two at the sentinel time behind, so the first sung line is at index 2. The tags
    // [00:01.00] and [00:02.50] become 1 and 2.5.
    EXPECT_EQ(timed->sync, (QList<float>{-1, -1, 1, 2.5f, sentinel, sentinel}));
    EXPECT_EQ(timed->lyricsArray, (QStringList{u" "_s, u" "_s, u"first"_s, u"second"_s, u" "_s, u" "_s}));
    EXPECT_EQ(timed->name, u"Afterglow & Co"_s);
    EXPECT_EQ(timed->album, u"Hush!"_s);
    // The fallback of 0 makes a candidate without an accuracy fail as well.
    EXPECT_GE(timed->accuracy.value_or(0), 70);

    // The search takes the plain lyrics of the same answer.
    const std::optional<Candidate> plain = LrclibProvider(songOf(u"Hush!"_s, 200.6)).parse();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->lyricsString, u"first\nsecond"_s);
    // Without times the text is a single string, and the absent sync is what tells it from a timed
    // result.
    EXPECT_FALSE(plain->sync);
}

TEST_F(LrclibTest, AnUnknownLengthAndAlbumAreLeftOut)
{
    answer(404, R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})");
    EXPECT_FALSE(LrclibProvider(songOf(QString(), std::nullopt)).parseTimed());
    // The tags as they are, then the search (the fake knows no search: 404).
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[1].path, "/api/search");
    const QUrlQuery query(QString::fromLatin1(server.requests()[0].query));
    // An unknown value must be missing from the query altogether, not sent as an empty one.
    EXPECT_FALSE(query.hasQueryItem(u"duration"_s));
    EXPECT_FALSE(query.hasQueryItem(u"album_name"_s));
}

TEST_F(LrclibTest, GivesNothingWithoutLyricsOfTheKindAsked)
{
    // The two flags say whether parseTimed() and parse() find something in the same reply.
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        bool timed;
        bool plain;
    };
    // Some rows pair a good part with a bad one to show which decides. The complete record under
    // status 500 is refused for its status, and the list around a valid record for its shape. The
    // bad JSON lacks only its closing brace. The oversized body is one byte over the limit.
    const Case cases[] = {
        {"timed and plain", 200, kTimedAndPlain, true, true},
        {"plain only", 200, answerWith(R"("instrumental":false,"plainLyrics":"first\nsecond","syncedLyrics":null)"),
         false, true},
        // An instrumental answers the lookup with a record that says so (no lines).
        {"instrumental", 200, answerWith(R"("instrumental":true,"plainLyrics":null,"syncedLyrics":null)"), true, false},
        {"timed text without a time tag", 200, answerWith(R"("plainLyrics":"","syncedLyrics":"just words")"), false,
         false},
        {"not found", 404, R"({"code":404,"name":"TrackNotFound"})", false, false},
        {"a server error with a record", 500, kTimedAndPlain, false, false},
        {"bad JSON", 200, "{\"trackName\":\"Afterglow & Co\",\"syncedLyrics\":\"[00:01.00]x\"", false, false},
        {"a JSON list", 200, "[" + kTimedAndPlain + "]", false, false},
        {"lyrics of another song", 200,
         R"({"trackName":"Something Else Entirely","artistName":"Nobody Here",)"
         R"("plainLyrics":"x","syncedLyrics":"[00:01.00]x"})",
         false, false},
        {"oversized", 200, QByteArray(Http::maxBodyBytes + 1, ' '), false, false},
    };
    for (const Case& c : cases) {
        answer(c.status, c.body);
        // A new provider is built for each call, so neither result can come from what the other
        // one read.
        EXPECT_EQ(bool(LrclibProvider(songOf(u"Hush!"_s, 201)).parseTimed()), c.timed) << c.what;
        EXPECT_EQ(bool(LrclibProvider(songOf(u"Hush!"_s, 201)).parse()), c.plain) << c.what;
    }
}

TEST_F(LrclibTest, ASongWithoutTitleOrArtistIsNotAsked)
{
    // The server would answer with a good record, so finding nothing can only come from not
    // asking.
    answer(200, kTimedAndPlain);
    EXPECT_FALSE(LrclibProvider(nullptr).parse());
    EXPECT_FALSE(LrclibProvider(providertest::song(QString(), u"The Marlows"_s)).parseTimed());
    EXPECT_TRUE(server.requests().isEmpty());
}

std::shared_ptr<Song> trackOf(const QString& title, const QString& artist, const QString& album, double seconds)
{
    const std::shared_ptr<FakeTrack> track = FakeTrack::fixed(u"id-2"_s, title, album, artist);
    track->state->duration = seconds;
    return Song::fromTrack(track);
}

TEST_F(LrclibTest, FindsTheTrackWhoseTagsAreNotTheDatabasesOrGivesNone)
{
    // Takes over the fixture's server, where it answers from the records added below.
    FakeLrclibDatabase database(server);
    database.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200, u"[00:01.00]studio"_s);
    database.add(u"Afterglow (Live)"_s, u"The Marlows"_s, u"Live at Home"_s, 245, u"[00:01.00]live"_s);
    database.add(u"Stone Road"_s, u"Salt"_s, u"Shakers"_s, 180, u"[00:01.00]the other band"_s);
    database.add(u"Paper Boats"_s, u"Nora Vale"_s, u"Rivers"_s, 210, u"[00:01.00]album cut"_s);
    database.add(u"Paper Boats (Radio Edit)"_s, u"Nora Vale"_s, u"Rivers"_s, 190, u"[00:01.00]radio edit"_s);

    struct Case {
        const char* what;
        QString title, artist, album;
        double seconds;
        // The first sung line names the record that was chosen; empty means none may be.
        std::optional<QString> line;
    };
    // The last two rows fit a record in all but one respect. "Stone Road" has the right title and
    // length but belongs to Salt, not to Salt & Cedar. The live file of 200 seconds matches the
    // studio record's length and the live record's title, but neither record matches in both.
    const Case cases[] = {
        {"the tags as the database has them", u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200.4, u"studio"_s},
        {"a remaster note", u"Afterglow (Remastered 2011)"_s, u"The Marlows"_s, u"Hush!"_s, 201, u"studio"_s},
        {"a featured artist", u"Afterglow"_s, u"The Marlows feat. Ana"_s, QString(), 200, u"studio"_s},
        {"full-width and doubled spaces", u"Ａｆｔｅｒｇｌｏｗ"_s, u"The  Marlows"_s, QString(), 199, u"studio"_s},
        {"found only by the search", u"Afterglow [Live]"_s, u"The Marlows"_s, QString(), 244, u"live"_s},
        {"a radio edit", u"Paper Boats - Radio Edit"_s, u"Nora Vale"_s, QString(), 190.5, u"radio edit"_s},
        {"a band is not one of its words", u"Stone Road"_s, u"Salt & Cedar"_s, QString(), 180, std::nullopt},
        {"a live file without the live record's length", u"Afterglow (Live)"_s, u"The Marlows"_s, QString(), 200,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The limit on requests below applies to one row, so the log has to start empty each time.
        server.clearRequests();
        const std::optional<Candidate> timed =
            LrclibProvider(trackOf(c.title, c.artist, c.album, c.seconds)).parseTimed();
        // Index 2 is the first real line, after the two blank ones in front.
        EXPECT_EQ(timed ? std::optional<QString>(timed->lyricsArray->value(2)) : std::nullopt, c.line) << c.what;
        // An upper bound and not an exact count, as rows differ in how many spellings are tried
        // before a record is found.
        EXPECT_LE(server.requests().size(), LrclibProvider::maxGets + 2) << c.what;
        if (timed) {
            EXPECT_GE(timed->accuracy.value_or(0), 70) << c.what;
        }
    }
}

TEST_F(LrclibTest, AnInstrumentalSaysSoToTheLookupAndGivesTheSearchNothing)
{
    FakeLrclibDatabase database(server);
    database.add(u"Glass"_s, u"Mira Sol"_s, u"Glass"_s, 199, {}, true);
    const std::optional<Candidate> timed = LrclibProvider(trackOf(u"Glass"_s, u"Mira Sol"_s, {}, 199)).parseTimed();
    // An instrumental is a result of its own here, not a failure: the candidate exists and carries
    // the flag but no times. parse() has no plain text to give for it and returns nothing.
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->instrumental, true);
    EXPECT_FALSE(timed->sync);
    EXPECT_FALSE(LrclibProvider(trackOf(u"Glass"_s, u"Mira Sol"_s, {}, 199)).parse());
}

// "These are wrong": the record whose lines the listener refused gives way to the next best
// record that is the track (another upload of the same song, found by the search), never to a
// decoy that is another recording or another artist's; with every such record refused, none.
TEST_F(LrclibTest, RefusedLinesGiveWayToTheNextBestRecordOfTheTrack)
{
    // The first two records are the track, the second being 1.5 seconds longer. The live one has
    // the artist and the length but is another version, the one by Salt has the title and the
    // length, and the last has all the tags but is 60 seconds longer.
    FakeLrclibDatabase database(server);
    database.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200, u"[00:01.00]first upload"_s);
    database.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 201.5, u"[00:01.00]second upload"_s);
    database.add(u"Afterglow (Live)"_s, u"The Marlows"_s, u"Live at Home"_s, 200, u"[00:01.00]live"_s);
    database.add(u"Afterglow"_s, u"Salt"_s, u"Shakers"_s, 200, u"[00:01.00]another band"_s);
    database.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 260, u"[00:01.00]another length"_s);
    // A candidate without lines, or with fewer than three, gives an empty string here, so the
    // lambda works on whatever record the provider passes in.
    const auto lineOf = [](const Candidate& record) { return record.lyricsArray.value_or(QStringList()).value(2); };
    const struct {
        const char* what;
        // Holds first lines, which are unique within the database above and so identify a record.
        QStringList refused;
        std::optional<QString> line;
    } cases[] = {
        {"nothing refused", {}, u"first upload"_s},
        {"the best refused", {u"first upload"_s}, u"second upload"_s},
        {"the second refused", {u"second upload"_s}, u"first upload"_s},
        {"both refused: no decoy", {u"first upload"_s, u"second upload"_s}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The callback returns true to refuse a record. It is handed a finished candidate, with
        // the blank lines already in front, so lineOf reads it just like the final result.
        // Refusing only the second upload changes nothing, because the first, with the exact
        // length, is already the better fit.
        const std::optional<Candidate> timed =
            LrclibProvider(trackOf(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200))
                .parseTimed([&](const Candidate& record) { return c.refused.contains(lineOf(record)); });
        EXPECT_EQ(timed ? std::optional<QString>(lineOf(*timed)) : std::nullopt, c.line) << c.what;
    }
}

} // namespace
