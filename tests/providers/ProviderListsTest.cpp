/*
 * Runs the candidate search over the real provider lists, with the services pointed at two local
 * fake servers instead of the network. One server stands for the two synced lyrics services and
 * the other for the rest, so the requests each received show which group was asked. The fixture
 * builds a song on a generated audio file. Each test then registers the answers it needs, runs the
 * search, and checks both the candidates kept on the song and the requests that were made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/Song.h"
#include "providers/CandidateSearch.h"
#include "support/AudioFiles.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = CandidateSearch::Kind;

// The search of the panel and the command line over the real lists; true when it kept a candidate.
bool search(const std::shared_ptr<Song>& song, Kind kind)
{
    return !CandidateSearch::find(song, kind).isEmpty();
}

// The line break is written as escaped markup because it is text inside an XML element: once the
// XML is read, the lyric holds a plain br tag between its two timed lines.
const QByteArray alsongAnswer =
    "<soap:Envelope><soap:Body><GetLyric5Response><GetLyric5Result>"
    "<strStatusID>1</strStatusID><strTitle>Afterglow</strTitle><strArtist>The Marlows</strArtist>"
    "<strAlbum>Hush!</strAlbum><strLyric>[00:01.00]first line&lt;br&gt;[00:02.50]second line</strLyric>"
    "</GetLyric5Result></GetLyric5Response></soap:Body></soap:Envelope>";

// The lyrics search runs the providers of its list against local services.
class LyricsSearch : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can use song and its
    // candidate list without checking them for null.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = QDir(dir.path()).filePath(u"song.mp3"_s);
        GeneratedAudio generated;
        generated.seconds = 60; // long enough for both fingerprints
        ASSERT_TRUE(AudioFiles::make(path, generated));
        song = Song::fromTrack(
            FakeTrack::fixed(u"track-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s, QUrl::fromLocalFile(path)));
        ASSERT_TRUE(song);
        ASSERT_TRUE(song->lyricsCandidates());
    }

    QTemporaryDir dir;
    // The servers must be declared before the ScopedService members that use them, since members
    // are built in this order and each service takes the base address of a running server.
    FakeHttpServer server;
    ScopedService alsong{u"alsong"_s, server.baseUrl()};
    ScopedService gom{u"gom"_s, server.baseUrl()};
    // The scraping providers of the list ask a site of their own that knows no page.
    FakeHttpServer otherSites;
    ScopedService lyricwiki{u"lyricwiki"_s, otherSites.baseUrl()};
    ScopedService utamap{u"utamap"_s, otherSites.baseUrl()};
    ScopedService naverSearch{u"naverSearch"_s, otherSites.baseUrl()};
    ScopedService naverMusic{u"naverMusic"_s, otherSites.baseUrl()};
    ScopedService gasazip{u"gasazip"_s, otherSites.baseUrl()};
    ScopedService bugsSearch{u"bugsSearch"_s, otherSites.baseUrl()};
    ScopedService coverholic{u"coverholic"_s, otherSites.baseUrl()};
    ScopedService lrclib{u"lrclib"_s, otherSites.baseUrl()};
    std::shared_ptr<Song> song;
};

TEST_F(LyricsSearch, AsksTheSyncedServicesAndKeepsTheirCandidate)
{
    FakeHttpAnswer answer;
    answer.body = alsongAnswer;
    answer.contentType = "application/soap+xml";
    server.on("POST", "/alsongwebservice/service1.asmx", answer);

    EXPECT_TRUE(search(song, Kind::Lyrics));
    const QList<Candidate> candidates = song->lyricsCandidates()->items();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].accuracy, 1000);
    EXPECT_EQ(candidates[0].name, u"Afterglow"_s);
    QList<QByteArray> paths;
    for (const FakeHttpRequest& request : server.requests())
        paths.append(request.path);
    EXPECT_TRUE(paths.contains("/alsongwebservice/service1.asmx"));
    // Gom has no answer registered, yet it must have been asked although Alsong gave a candidate.
    EXPECT_TRUE(paths.contains("/cgi-bin/lyrics.cgi"));

    // The kept candidate stands: nobody is asked again.
    server.clearRequests();
    EXPECT_TRUE(search(song, Kind::Lyrics));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(song->lyricsCandidates()->count(), 1);
}

TEST_F(LyricsSearch, TheOpenDatabaseIsTheSeventhProvider)
{
    FakeHttpAnswer answer;
    // In a raw string the \n stays a backslash and an n, which is the JSON escape; reading the
    // JSON turns it into the real line break expected below.
    answer.body = R"({"trackName":"Afterglow","artistName":"The Marlows","albumName":"Hush!",)"
                  R"("plainLyrics":"first line\nsecond line","syncedLyrics":null,"instrumental":false})";
    answer.contentType = "application/json";
    otherSites.on("GET", "/api/get", answer);

    EXPECT_TRUE(search(song, Kind::Lyrics));
    const QList<Candidate> candidates = song->lyricsCandidates()->items();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates[0].source, u"LRCLIB"_s);
    EXPECT_EQ(candidates[0].lyricsString, u"first line\nsecond line"_s);
    EXPECT_GE(candidates[0].accuracy.value_or(0), 70);
}

TEST_F(LyricsSearch, NoAnswerAnywhereReportsFalse)
{
    EXPECT_FALSE(search(song, Kind::Lyrics));
    EXPECT_TRUE(song->lyricsCandidates()->isEmpty());
    // Alsong and Gom share this server, so two is the total for both: a failed answer is not
    // followed by a repeat.
    EXPECT_EQ(server.requests().size(), 2);
    // The artwork sites know nothing either: the artwork search keeps nothing.
    EXPECT_FALSE(search(song, Kind::Artwork));
    EXPECT_FALSE(otherSites.requests().isEmpty());
}

} // namespace
