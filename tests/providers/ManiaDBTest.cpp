/*
 * Runs ManiaDbProvider against two local HTTP servers, one standing in for the API and one for the
 * image host, and checks both what it returns and which requests it sends. A search moves from a
 * search answer with album ids, to a details answer per id, to a cover image for the album that
 * matches. The helpers build those XML answers, and the fixture points the provider's service
 * addresses at the servers and stores the API key. The tests set up the answers first, run the
 * provider, and then read the recorded requests, so a skipped or repeated request shows up as a
 * wrong count or order.
 */
#include <gtest/gtest.h>

#include "ArtworkFixtures.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "providers/artwork/ManiaDbProvider.h"

using namespace Qt::StringLiterals;
using namespace artworktest;
using namespace providertest;

namespace {

// Stored in the settings by the fixture, then looked for in the request queries and, in one test,
// in the log, where it must not appear.
const QString apiKey = u"0123456789abcdef0123"_s;

// Builds a search answer with one item per id. The total defaults to the number of ids, so three
// ids give "<total>3</total>"; passing it separately states a count outright. Item titles are all
// "x", so only the ids tell the items apart.
QByteArray searchAnswer(const QStringList& ids, std::optional<int> total = std::nullopt)
{
    QString items;
    for (const QString& id : ids)
        items += u"<item id=\""_s + id + u"\"><title><![CDATA[x]]></title></item>"_s;
    return (u"<?xml version=\"1.0\"?><rss><channel><total>"_s + QString::number(total.value_or(int(ids.size())))
            + u"</total>"_s + items + u"</channel></rss>"_s)
        .toUtf8();
}

// Builds the details of one album with two decoys around the wanted values: a plain title beside
// the short title, and a second artist after the first. A parser that takes the wrong element
// returns "Long title" or "Second" and fails the comparisons.
QByteArray details(const QString& shortTitle, const QString& artist)
{
    return (u"<?xml version=\"1.0\"?><rss><item><title><![CDATA[Long title]]></title><maniadb:shorttitle><![CDATA["_s
            + shortTitle + u"]]></maniadb:shorttitle><maniadb:artist><name><![CDATA["_s + artist
            + u"]]></name></maniadb:artist>"
              u"<maniadb:artist><name><![CDATA[Second]]></name></maniadb:artist></item></rss>"_s)
        .toUtf8();
}

// The services take their addresses from baseUrl() of the servers, so the servers have to be
// declared before them. Destruction runs the other way round, which ends the services while the
// servers still exist.
class ManiaDBTest : public ::testing::Test {
protected:
    FakeHttpServer api;
    FakeHttpServer images;
    ScopedService apiService{u"maniadbApi"_s, api.baseUrl()};
    ScopedService imageService{u"maniadbImage"_s, images.baseUrl()};
    ScopedTimeout timeout{testTimeoutMs};

    // The key goes in before each test and is removed afterwards, so that no test leaves it behind
    // in the settings for the next one.
    void SetUp() override { Settings::setValue(u"keys/maniadb"_s, apiKey); }
    void TearDown() override { Settings::remove(u"keys/maniadb"_s); }

    // Details answers by album id; unknown ids get another artist's album.
    void serveDetails(const QMap<QString, QByteArray>& byId)
    {
        // The handler holds its own copy of the map, because it is called long after serveDetails
        // has returned.
        api.onRequest("GET", "/api/album.asp", [byId](const FakeHttpRequest& request) {
            const QString id = queryValue(request, "a").value_or(QString());
            // The fallback is a complete, well-formed album, so an unknown id is turned down for
            // not matching and not for being unreadable. That matters because an unreadable answer
            // would end the request type early.
            return reply(200, byId.value(id, details(u"Other"_s, u"Someone Else"_s)), "text/xml");
        });
    }
    // Search and details requests arrive at the same server; filtering by path lets the tests
    // count them separately.
    QList<FakeHttpRequest> searches() const { return requestsTo(api, "/api/search.asp"); }
    QList<FakeHttpRequest> detailRequests() const { return requestsTo(api, "/api/album.asp"); }
};

// Nothing is ever found here, so the provider has to walk through the whole table of types. The
// title shows its three forms: "Glow (Remix)" is sent as it stands, then as "Glow+Remix+" where
// the closing bracket leaves a plus, then as "Glow+" with the bracketed part gone and the space
// before it kept.
TEST_F(ManiaDBTest, AsksAllTwelveRequestTypesInOrderSendingEachAddressOnce)
{
    api.on("GET", "/api/search.asp", reply(200, searchAnswer({}, 0), "text/xml"));
    ManiaDbProvider parser(song(u"Glow (Remix)"_s, u"The Marlows"_s, u"Abbey Road"_s));
    EXPECT_FALSE(parser.parse());

    // Types 0 to 2 and 3 to 5 give the same addresses for this album: each is sent once within
    // the search, and the types after the first are answered by what it brought.
    const QList<QStringList> expected = {
        {u"album"_s, u"Abbey+Road"_s, u"artist"_s, u"The+Marlows"_s},
        {u"album"_s, u"Abbey+Road"_s},
        {u"song"_s, u"Glow+(Remix)"_s, u"artist"_s, u"The+Marlows"_s},
        {u"song"_s, u"Glow+Remix+"_s, u"artist"_s, u"The+Marlows"_s},
        {u"song"_s, u"Glow+"_s, u"artist"_s, u"The+Marlows"_s},
        {u"song"_s, u"Glow+(Remix)"_s},
        {u"song"_s, u"Glow+Remix+"_s},
        {u"song"_s, u"Glow+"_s},
    };
    const QList<FakeHttpRequest> sent = searches();
    // The loop below indexes the expected list by the position of the sent request, so a differing
    // size has to stop the test here.
    ASSERT_EQ(sent.size(), expected.size());
    for (qsizetype type = 0; type < sent.size(); ++type) {
        const FakeHttpRequest& request = sent[type];
        // A row of four strings stands for option, query, option2 and query2; a row of two has no
        // artist part.
        const bool withArtist = expected[type].size() == 4;
        // Compares the parameter names in order, so a request without an artist may not carry
        // option2 or query2 even with empty values.
        EXPECT_EQ(queryKeys(request),
                  withArtist ? (QList<QByteArray>{"key", "target", "option", "query", "option2", "query2"})
                             : (QList<QByteArray>{"key", "target", "option", "query"}))
            << type;
        EXPECT_EQ(queryValue(request, "key"), apiKey);
        EXPECT_EQ(queryValue(request, "target"), u"music"_s);
        QStringList got{queryValue(request, "option").value_or(QString()),
                        queryValue(request, "query").value_or(QString())};
        if (withArtist)
            got << queryValue(request, "option2").value_or(QString())
                << queryValue(request, "query2").value_or(QString());
        EXPECT_EQ(got, expected[type]) << type;
    }
    // A total of 0 asks for no details and no image.
    EXPECT_TRUE(detailRequests().isEmpty());
    EXPECT_TRUE(images.requests().isEmpty());
}

TEST_F(ManiaDBTest, AnEmptyAlbumStillSendsAnEmptyQuery)
{
    api.on("GET", "/api/search.asp", reply(200, searchAnswer({}, 0), "text/xml"));
    EXPECT_FALSE(ManiaDbProvider(song(u"Glow"_s, u"The Marlows"_s, u""_s)).parse());
    // Types 0 to 2 (album, with the artist) are one address, 3 to 5 (album alone) another, and
    // the one-word title makes 6 to 8 and 9 to 11 one address each.
    const QList<FakeHttpRequest> sent = searches();
    ASSERT_EQ(sent.size(), 4);
    // An empty QString here means the parameter is present with no value. A parameter that is
    // absent gives std::nullopt, as checked for query2 of the next request.
    EXPECT_EQ(queryValue(sent[0], "query"), QString());
    EXPECT_EQ(queryValue(sent[0], "query2"), u"The+Marlows"_s);
    EXPECT_EQ(queryValue(sent[1], "query"), QString());
    EXPECT_EQ(queryValue(sent[1], "query2"), std::nullopt);
    EXPECT_EQ(queryValue(sent[2], "query"), u"Glow"_s);
    // The last two requests carry the same title; the missing query2 is what shows that this one
    // is the search without the artist.
    EXPECT_EQ(queryValue(sent[3], "query"), u"Glow"_s);
    EXPECT_EQ(queryValue(sent[3], "query2"), std::nullopt);
}

// The first id is unknown to the details table and gets another artist's album, the second
// matches, and the third would match as well. The provider must pass over the first, stop at the
// second and leave the third unasked.
TEST_F(ManiaDBTest, TakesTheFirstMatchingAlbumAndItsCoverFromTheSixDigitPath)
{
    api.on("GET", "/api/search.asp", reply(200, searchAnswer({u"654321"_s, u"123456"_s, u"777777"_s}), "text/xml"));
    serveDetails(
        {{u"123456"_s, details(u"Hush!"_s, u"The Marlows"_s)}, {u"777777"_s, details(u"Hush!"_s, u"The Marlows"_s)}});
    // The folder is the first three digits of the id: 123456 gives "123", followed by the full id
    // in the file name.
    images.on("GET", "/images/album/123/123456_1_f.jpg", reply(200, jpeg(70, 60), "image/jpeg"));
    QStringList logged;
    // The sink writes to a local list by reference, so it has to be taken out before the test
    // returns. That happens right after the parse, ahead of the ASSERT lines that could leave the
    // function early.
    SystemLog::setSink([&logged](const QString& line) { logged.append(line); });

    const std::optional<Candidate> record =
        ManiaDbProvider(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s)).parse();

    SystemLog::setSink({});
    EXPECT_FALSE(logged.join(u'\n').contains(apiKey));

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceId, u"123456"_s);
    EXPECT_EQ(record->album, u"Hush!"_s);
    EXPECT_EQ(record->artist, u"The Marlows"_s);
    EXPECT_FALSE(record->name);
    // 70 is the lowest accuracy at which a candidate is accepted, so the match is held to that
    // bound and not to an exact score.
    EXPECT_GE(record->accuracy.value_or(0), 70);
    ASSERT_TRUE(record->artwork);
    // The unusual size of 70 by 60 ties the decoded picture to the one served above.
    EXPECT_EQ(record->artwork->size(), QSize(70, 60));
    EXPECT_EQ(searches().size(), 1);
    QStringList asked;
    for (const FakeHttpRequest& request : detailRequests()) {
        EXPECT_EQ(queryKeys(request), (QList<QByteArray>{"key", "a"}));
        EXPECT_EQ(queryValue(request, "key"), apiKey);
        asked.append(queryValue(request, "a").value_or(QString()));
    }
    // 777777 is missing from the list because the search ended at 123456.
    EXPECT_EQ(asked, (QStringList{u"654321"_s, u"123456"_s}));
    ASSERT_EQ(images.requests().size(), 1);
    EXPECT_EQ(images.requests().first().rawTarget, "/images/album/123/123456_1_f.jpg");
}

TEST_F(ManiaDBTest, EachListedAlbumCostsOneDetailRequest)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QString::number(100000 + i));
    // Only the first search lists albums; the later ones find nothing.
    api.onRequest("GET", "/api/search.asp", [ten, first = std::make_shared<bool>(true)](const FakeHttpRequest&) {
        // The exchange yields true for the first call and false from then on. The flag sits behind
        // a shared_ptr because the captures of this lambda are const, and copies of the handler
        // have to share one flag.
        const bool list = std::exchange(*first, false);
        return reply(200, list ? searchAnswer(ten) : searchAnswer({}, 0), "text/xml");
    });
    // With an empty table every id gets the other artist's album, so all ten are looked at and
    // none ends the search.
    serveDetails({});
    EXPECT_FALSE(ManiaDbProvider(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s)).parse());
    // Ten ids cost ten requests over the whole search. The six searches come from the "!" in the
    // album: it gives the album two forms, each sent with and without the artist (four addresses),
    // while "Quiet Water" has one form and adds two more.
    EXPECT_EQ(detailRequests().size(), 10);
    // Twelve types, six distinct addresses for this song.
    EXPECT_EQ(searches().size(), 6);
    EXPECT_TRUE(images.requests().isEmpty());
}

// Calls the static parsing functions directly on text, without any request.
TEST_F(ManiaDBTest, CutsAnswers)
{
    // A readable 0 and an unreadable total are different results: 0 against std::nullopt. Reading
    // skips leading space and stops at the first character that is not a digit, so " 12abc" gives
    // 12, and a missing end tag does no harm to "<total>7".
    const QList<QPair<QString, std::optional<qint64>>> totals = {
        {u"<total>3</total>"_s, 3},
        {u"<total>0</total>"_s, 0},
        {u"<total> 12abc</total>"_s, 12},
        {u"<total>x</total>"_s, std::nullopt},
        {u"<total></total>"_s, std::nullopt},
        {u"no total"_s, std::nullopt},
        {u"<total>7"_s, 7},
    };
    for (const auto& [answer, expected] : totals)
        EXPECT_EQ(ManiaDbProvider::total(answer), expected) << answer.toStdString();

    // Ids that would reach into the details query or beyond their image path segment are dropped.
    const QString items = u"<item id=\"123456\"><item id=\"\"><item id=\"12&key=x\"><item id=\"../../etc\">"
                          "<item id=\"1/2\"><item id=\"..\"><item id=\"99 9\"><item id=\"654321\">"_s;
    // The two plain ids survive in page order; a refused id is left out without ending the list.
    EXPECT_EQ(ManiaDbProvider::itemIds(items), (QStringList{u"123456"_s, u"654321"_s}));

    // The text comes back exactly as written between the CDATA marks, so "&amp;" is not decoded.
    // An empty title, an empty artist or a missing artist element gives no pair at all.
    EXPECT_EQ(ManiaDbProvider::albumDetails(QString::fromUtf8(details(u"A &amp; B"_s, u"X"_s))),
              (QPair<QString, QString>(u"A &amp; B"_s, u"X"_s)));
    EXPECT_FALSE(ManiaDbProvider::albumDetails(QString::fromUtf8(details(QString(), u"X"_s))));
    EXPECT_FALSE(ManiaDbProvider::albumDetails(QString::fromUtf8(details(u"A"_s, QString()))));
    EXPECT_FALSE(ManiaDbProvider::albumDetails(u"<maniadb:shorttitle><![CDATA[A]]></maniadb:shorttitle>"_s));

    EXPECT_EQ(ManiaDbProvider::imagePath(u"123456"_s), u"/images/album/123/123456_1_f.jpg"_s);
    // Two digits are too few for the three-digit folder, so there is no path.
    EXPECT_FALSE(ManiaDbProvider::imagePath(u"12"_s));
}

TEST_F(ManiaDBTest, RequestTypesOutsideTheTableAskNothing)
{
    ManiaDbProvider parser(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s));
    // The valid types run from 0 to 11; -1 and 12 are the nearest values on either side.
    EXPECT_FALSE(parser.findArtwork(-1));
    EXPECT_FALSE(parser.findArtwork(12));
    EXPECT_TRUE(api.requests().isEmpty());
}

// A bad details answer ends the type before its later items (bad search answers: see
// ArtworkProviderContractTest).
TEST_F(ManiaDBTest, ABadDetailsAnswerEndsThatType)
{
    // Each bad answer starts with this matching album, so a provider that used the part it had
    // already received would find a result and fail the test.
    const QByteArray matching = details(u"Hush!"_s, u"The Marlows"_s);
    FakeHttpAnswer serverError = reply(500, matching, "text/xml");
    FakeHttpAnswer hang = reply(200, matching, "text/xml");
    hang.delayMs = 3000;
    // The padding makes the body long enough for the matching details to lie well before the point
    // where the connection is reset.
    FakeHttpAnswer reset = reply(200, matching + QByteArray(200000, ' '), "text/xml");
    reset.resetMidBody = true;
    FakeHttpAnswer huge = reply(200, matching + QByteArray(16 * 1024 * 1024, ' '), "text/xml");
    // In UTF-8 the byte E0 has to be followed by one from A0 to BF, so E0 80 is invalid wherever
    // it stands.
    FakeHttpAnswer notUtf8 = reply(200, matching + "\xe0\x80", "text/xml");
    // The cover is available on purpose: if a bad answer were accepted, the image request would
    // succeed and be seen by the last check.
    images.on("GET", "/images/album/123/123456_1_f.jpg", reply(200, jpeg(10, 10), "image/jpeg"));
    api.on("GET", "/api/search.asp", reply(200, searchAnswer({u"123456"_s, u"777777"_s}), "text/xml"));
    for (const auto& [what, answer] : QList<QPair<const char*, FakeHttpAnswer>>{
             {"500", serverError}, {"hang", hang}, {"reset", reset}, {"16 MiB", huge}, {"not UTF-8", notUtf8}}) {
        api.clearRequests();
        api.onRequest("GET", "/api/album.asp", [bad = answer](const FakeHttpRequest&) { return bad; });
        EXPECT_FALSE(ManiaDbProvider(song(u"Quiet Water"_s, u"The Marlows"_s, u"Hush!"_s)).parse()) << what;
        // All searches list the same two ids, yet one details request goes out in total: 777777 is
        // not tried after the failure, and the later types do not ask for 123456 again.
        EXPECT_EQ(detailRequests().size(), 1) << what;
    }
    EXPECT_TRUE(images.requests().isEmpty());
}

} // namespace
