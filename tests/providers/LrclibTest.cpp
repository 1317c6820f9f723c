#include "providers/lyrics/LrclibProvider.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "core/TimedLyrics.h"
#include "platform/Http.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

// A player track that knows its length, as an MPRIS player says it.
std::shared_ptr<Song> songOf(const QString& album, std::optional<double> seconds)
{
    const std::shared_ptr<FakeTrack> track = FakeTrack::fixed(u"id-1"_s, u"Afterglow & Co"_s, album, u"The Marlows"_s);
    track->state->duration = seconds;
    return Song::fromTrack(track);
}

QByteArray answerWith(const QByteArray& fields)
{
    return R"({"id":7,"trackName":"Afterglow & Co","artistName":"The Marlows","albumName":"Hush!","duration":201,)"
        + fields + "}";
}

const QByteArray kTimedAndPlain = answerWith(
    R"("instrumental":false,"plainLyrics":"first\nsecond","syncedLyrics":"[00:01.00] first\n[00:02.50] second")");

class LrclibTest : public ::testing::Test {
protected:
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

    ASSERT_EQ(server.requests().size(), 1);
    const FakeHttpRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/get");
    const QUrlQuery query(QString::fromLatin1(request.query));
    EXPECT_EQ(query.queryItemValue(u"track_name"_s, QUrl::FullyDecoded), u"Afterglow & Co"_s);
    EXPECT_EQ(query.queryItemValue(u"artist_name"_s, QUrl::FullyDecoded), u"The Marlows"_s);
    EXPECT_EQ(query.queryItemValue(u"album_name"_s, QUrl::FullyDecoded), u"Hush!"_s);
    EXPECT_EQ(query.queryItemValue(u"duration"_s), u"201"_s);
    EXPECT_EQ(query.queryItems().size(), 4) << "an & of the title stays inside its value";
    EXPECT_TRUE(request.header("User-Agent").startsWith("Yolvi/")) << request.header("User-Agent").constData();
    // Name, version and home page, as the database asks of its clients.
    EXPECT_EQ(request.header("User-Agent"), Http::userAgent() + " (https://yolvi.net)");

    ASSERT_TRUE(timed);
    const float sentinel = TimedLyrics::sentinelTime();
    EXPECT_EQ(timed->sync, (QList<float>{-1, -1, 1, 2.5f, sentinel, sentinel}));
    EXPECT_EQ(timed->lyricsArray, (QStringList{u" "_s, u" "_s, u"first"_s, u"second"_s, u" "_s, u" "_s}));
    EXPECT_EQ(timed->name, u"Afterglow & Co"_s);
    EXPECT_EQ(timed->album, u"Hush!"_s);
    EXPECT_GE(timed->accuracy.value_or(0), 70);

    // The search takes the plain lyrics of the same answer.
    const std::optional<Candidate> plain = LrclibProvider(songOf(u"Hush!"_s, 200.6)).parse();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->lyricsString, u"first\nsecond"_s);
    EXPECT_FALSE(plain->sync);
}

TEST_F(LrclibTest, AnUnknownLengthAndAlbumAreLeftOut)
{
    answer(404, R"({"code":404,"name":"TrackNotFound","message":"Failed to find specified track"})");
    EXPECT_FALSE(LrclibProvider(songOf(QString(), std::nullopt)).parseTimed());
    ASSERT_EQ(server.requests().size(), 1);
    const QUrlQuery query(QString::fromLatin1(server.requests()[0].query));
    EXPECT_FALSE(query.hasQueryItem(u"duration"_s));
    EXPECT_FALSE(query.hasQueryItem(u"album_name"_s));
}

TEST_F(LrclibTest, GivesNothingWithoutLyricsOfTheKindAsked)
{
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        bool timed;
        bool plain;
    };
    const Case cases[] = {
        {"timed and plain", 200, kTimedAndPlain, true, true},
        {"plain only", 200, answerWith(R"("instrumental":false,"plainLyrics":"first\nsecond","syncedLyrics":null)"),
         false, true},
        {"instrumental", 200, answerWith(R"("instrumental":true,"plainLyrics":null,"syncedLyrics":null)"), false, false},
        {"timed text without a time tag", 200, answerWith(R"("plainLyrics":"","syncedLyrics":"just words")"), false,
         false},
        {"not found", 404, R"({"code":404,"name":"TrackNotFound"})", false, false},
        {"a server error with a record", 500, kTimedAndPlain, false, false},
        {"bad JSON", 200, "{\"trackName\":\"Afterglow & Co\",\"syncedLyrics\":\"[00:01.00]x\"", false, false},
        {"a JSON list", 200, "[" + kTimedAndPlain + "]", false, false},
        {"lyrics of another song", 200,
         R"({"trackName":"Something Else Entirely","artistName":"Nobody Here","plainLyrics":"x","syncedLyrics":"[00:01.00]x"})",
         false, false},
        {"oversized", 200, QByteArray(Http::maxBodyBytes + 1, ' ') , false, false},
    };
    for (const Case& c : cases) {
        answer(c.status, c.body);
        EXPECT_EQ(bool(LrclibProvider(songOf(u"Hush!"_s, 201)).parseTimed()), c.timed) << c.what;
        EXPECT_EQ(bool(LrclibProvider(songOf(u"Hush!"_s, 201)).parse()), c.plain) << c.what;
    }
}

TEST_F(LrclibTest, ASongWithoutTitleOrArtistIsNotAsked)
{
    answer(200, kTimedAndPlain);
    EXPECT_FALSE(LrclibProvider(nullptr).parse());
    EXPECT_FALSE(LrclibProvider(providertest::song(QString(), u"The Marlows"_s)).parseTimed());
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
