/*
 * Runs the artwork search as a whole, with the real providers asking fake sites, and checks which
 * candidates a song ends up with. The fixture points the service addresses at local servers,
 * searchArtwork() runs the search, and the results are read back from the song's own artwork list.
 * A list that already holds candidates is returned without asking again, so a test that needs a
 * second real search needs a new song. The ManiaDB key and the cancel mark live outside the
 * fixture, so the tests that set them also undo them.
 */
#include <gtest/gtest.h>

#include "ArtworkFixtures.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/CandidateSearch.h"
#include "providers/ProviderLists.h"
#include "providers/artwork/BugsProvider.h"
#include "providers/artwork/CoverholicProvider.h"
#include "providers/artwork/ManiaDbProvider.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;
using namespace artworktest;
using namespace providertest;

namespace {

// Prefix of the album link in the fake Bugs page. No fake server listens here, but it must equal
// the bugsMusic address, because a link with another prefix is not taken as an album.
const QString musicSite = u"http://music.bugs.test"_s;

// The artwork search of the panel and the command line; true when it kept a candidate.
bool searchArtwork(const std::shared_ptr<Song>& song)
{
    return !CandidateSearch::find(song, CandidateSearch::Kind::Artwork).isEmpty();
}

class ArtworkSearchTest : public ::testing::Test {
protected:
    // The servers stand before the services because members are built in declaration order and the
    // services read baseUrl() from them.
    FakeHttpServer bugs;
    FakeHttpServer coverholic;
    ScopedService bugsSearch{u"bugsSearch"_s, bugs.baseUrl()};
    ScopedService bugsMusic{u"bugsMusic"_s, musicSite};
    ScopedService bugsImage{u"bugsImage"_s, bugs.baseUrl()};
    ScopedService coverholicSite{u"coverholic"_s, coverholic.baseUrl()};
    ScopedTimeout timeout{testTimeoutMs};
    std::shared_ptr<Song> song =
        Song::fromTrack(FakeTrack::fixed(u"track-1"_s, u"Quiet Water"_s, u"Hush!"_s, u"The Marlows"_s));

    // Bugs lists a looser match (the title without its "!"); Coverholic the exact one, and it
    // answers last, so only the sort puts it first.
    void serveBoth()
    {
        bugs.on("GET", "/album",
                reply(200,
                      (u"<dl class=\"albumInfo\"><a href=\""_s + musicSite
                       + u"/album/12345678\" class=\"t\"><strong>Hush</strong></a>"
                         "<a class=\"artistname\">The Marlows</a>"_s)
                          .toUtf8()));
        bugs.on("GET", "/album/images/original/123456/12345678.jpg", reply(200, jpeg(20, 20), "image/jpeg"));
        // The link /c/1.jpg is requested as //c/1.jpg, so the picture is registered with two
        // slashes while the candidate's sourceId keeps one.
        coverholic.on("GET", "/",
                      reply(200,
                            "<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                            "<td class=\"rst_txt\"><p>Hush!</p><p>The Marlows</p></td>"));
        FakeHttpAnswer late = reply(200, jpeg(30, 30), "image/jpeg");
        // The delay must stay below testTimeoutMs, or Coverholic would drop out instead of merely
        // finishing last.
        late.delayMs = 400;
        coverholic.on("GET", "//c/1.jpg", late);
    }
};

TEST_F(ArtworkSearchTest, BothProvidersRunAndTheirCandidatesAreRankedBestFirst)
{
    ASSERT_TRUE(song);
    serveBoth();

    EXPECT_TRUE(searchArtwork(song));

    const QList<Candidate> candidates = song->artworkCandidates()->items();
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(candidates[0].sourceId, u"/c/1.jpg"_s);
    // The two covers differ in size (30 and 20 pixels), which shows that each picture stayed with
    // its own candidate through the sort.
    EXPECT_EQ(candidates[0].artwork->size(), QSize(30, 30));
    EXPECT_EQ(candidates[1].sourceId, u"12345678"_s);
    EXPECT_EQ(candidates[1].artwork->size(), QSize(20, 20));
    // Strictly greater matters: equal accuracies would be ranked by the order of the provider
    // list, and the test would no longer show that the better match wins.
    EXPECT_GT(candidates[0].accuracy.value_or(0), candidates[1].accuracy.value_or(0));
    EXPECT_GE(candidates[1].accuracy.value_or(0), 70);

    // A second search keeps what was found and asks nobody.
    bugs.clearRequests();
    coverholic.clearRequests();
    EXPECT_TRUE(searchArtwork(song));
    EXPECT_EQ(song->artworkCandidates()->count(), 2);
    EXPECT_TRUE(bugs.requests().isEmpty());
    EXPECT_TRUE(coverholic.requests().isEmpty());
}

TEST_F(ArtworkSearchTest, OneProviderFailingLeavesTheOther)
{
    ASSERT_TRUE(song);
    serveBoth();
    // Replaces the good cover that serveBoth() registered for this path, so it has to come after
    // that call.
    bugs.on("GET", "/album/images/original/123456/12345678.jpg", reply(200, truncatedJpeg(), "image/jpeg"));

    EXPECT_TRUE(searchArtwork(song));
    const QList<Candidate> candidates = song->artworkCandidates()->items();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_TRUE(candidates[0].sourceId);
}

TEST_F(ArtworkSearchTest, NothingFoundReportsFalse)
{
    ASSERT_TRUE(song);
    // Two ways to find nothing: a server error, and a readable page without any entry.
    bugs.on("GET", "/album", reply(500, "oops"));
    coverholic.on("GET", "/", reply(200, "No covers found"));

    EXPECT_FALSE(searchArtwork(song));
    EXPECT_TRUE(song->artworkCandidates()->isEmpty());
    // Both sites were asked, so the false result comes from their answers and not from a search
    // that never ran.
    EXPECT_FALSE(bugs.requests().isEmpty());
    EXPECT_FALSE(coverholic.requests().isEmpty());
}

TEST_F(ArtworkSearchTest, ManiaDBJoinsAfterBugsAndCoverholicOnlyWithAKey)
{
    ASSERT_TRUE(song);
    serveBoth();
    FakeHttpServer maniadb;
    ScopedService maniadbApi{u"maniadbApi"_s, maniadb.baseUrl()};
    ScopedService maniadbImage{u"maniadbImage"_s, maniadb.baseUrl()};
    // The id 123456 links the three answers: the search gives it, the details confirm album and
    // artist, and the cover path is built from it (folder 123, file 123456_1_f.jpg).
    maniadb.on("GET", "/api/search.asp",
               reply(200, "<rss><total>1</total><item id=\"123456\"></item></rss>", "text/xml"));
    maniadb.on("GET", "/api/album.asp",
               reply(200,
                     "<maniadb:shorttitle><![CDATA[Hush!]]></maniadb:shorttitle><name><![CDATA[The Marlows]]></name>",
                     "text/xml"));
    maniadb.on("GET", "/images/album/123/123456_1_f.jpg", reply(200, jpeg(40, 40), "image/jpeg"));

    // Without a key nothing changes: the interface is never asked.
    EXPECT_TRUE(searchArtwork(song));
    EXPECT_EQ(song->artworkCandidates()->count(), 2);
    EXPECT_TRUE(maniadb.requests().isEmpty());

    Settings::setValue(u"keys/maniadb"_s, u"0123456789abcdef0123"_s);
    // The first song already keeps two candidates and would return them unasked, so the search
    // with the key needs a new song.
    const auto withKey =
        Song::fromTrack(FakeTrack::fixed(u"track-1"_s, u"Quiet Water"_s, u"Hush!"_s, u"The Marlows"_s));
    ASSERT_TRUE(withKey);
    const bool found = searchArtwork(withKey);
    // Removed before the checks, so that the provider count at the end is taken without a key and
    // is back to two.
    Settings::remove(u"keys/maniadb"_s);
    EXPECT_TRUE(found);
    QStringList sources;
    for (const Candidate& candidate : withKey->artworkCandidates()->items())
        sources.append(candidate.source.value_or(QString()));
    // Sorted by name because this test asks who took part, not how they rank.
    sources.sort();
    EXPECT_EQ(sources, (QStringList{u"Bugs"_s, u"Coverholic"_s, u"ManiaDB"_s}));
    EXPECT_EQ(ProviderLists::artworkProviders().size(), 2);
}

TEST_F(ArtworkSearchTest, ACancelledWorkerAsksNothing)
{
    ASSERT_TRUE(song);
    serveBoth();
    FakeHttpServer maniadb;
    ScopedService maniadbApi{u"maniadbApi"_s, maniadb.baseUrl()};
    // The mark belongs to the calling thread, so the providers are run directly here rather than
    // through the search.
    WorkQueue::setCurrentThreadCancelled(true);
    // The || goes on to the next provider only while the one before gave nothing, so a false
    // result means that all three were run.
    const bool anything =
        BugsProvider(song).parse() || CoverholicProvider(song).parse() || ManiaDbProvider(song).parse();
    // Cleared before the checks, since later tests run on this same thread.
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_FALSE(anything);
    EXPECT_TRUE(bugs.requests().isEmpty());
    EXPECT_TRUE(coverholic.requests().isEmpty());
    EXPECT_TRUE(maniadb.requests().isEmpty());
}

} // namespace
