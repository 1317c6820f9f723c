/*
 * Checks how names are turned into search terms and how an artist is replaced by the official name
 * found on a Naver search page. The first part runs a table of texts and option bits through
 * SearchTerms::normalized, then tries absent, empty and very large input. The second part calls
 * NaverOfficialArtist::officialName against a local fake server: a test registers an answer, makes
 * the call, then looks at the returned name or at the request that arrived. When the search fails,
 * the expected result is the artist as passed in.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrlQuery>

#include "providers/lyrics/NaverOfficialArtist.h"
#include "search/SearchTerms.h"
#include "support/FakeHttpServer.h"
#include "core/Song.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

struct NormalisationCase {
    QString input;
    // A set of bits. In the table below, 1 joins words with plus signs and keeps punctuation, 2
    // puts spaces for punctuation, 4 also drops a bracketed part and what follows "feat.", and 8
    // keeps spaces where the others would write plus signs. So "Love Song (Acoustic Ver.)" gives
    // "Love+Song+" with 4 and "Love Song " with 12, which is 4 and 8 together.
    int options;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NormalisationCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NormalisationCase& c, std::ostream* os)
{
    *os << "«" << c.input.toStdString() << "» options " << c.options;
}

class Normalisation : public ::testing::TestWithParam<NormalisationCase> {};

TEST_P(Normalisation, GivesTheSearchTermOrComparisonForm)
{
    const NormalisationCase& c = GetParam();
    const std::optional<QString> result = SearchTerms::normalized(c.input, c.options);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toStdU16String(), c.expected.toStdU16String());
}

const QString fullwidth = u"\uFF26\uFF55\uFF4C\uFF4C\uFF57\uFF49\uFF44\uFF54\uFF48"_s;

// Some rows fix rules that are easy to break. "a(b)c(d)e" with 12 gives "a c d e": only the first
// bracketed part is dropped, later brackets just become spaces. "x]y[z" gives "x y": a bracket
// that is never closed takes the rest of the text with it. "Defeated" with 10 gives "De ed",
// because "feat" is replaced inside words as well. A space or plus sign left at the end is part of
// the result and is not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Examples, Normalisation,
    ::testing::Values(NormalisationCase{u"Love Song (Acoustic Ver.)"_s, 1, u"Love+Song+(Acoustic+Ver.)"_s},
                      NormalisationCase{u"Love Song (Acoustic Ver.)"_s, 2, u"Love+Song+Acoustic+Ver+"_s},
                      NormalisationCase{u"Love Song (Acoustic Ver.)"_s, 4, u"Love+Song+"_s},
                      NormalisationCase{u"Love Song (Acoustic Ver.)"_s, 10, u"Love Song Acoustic Ver "_s},
                      NormalisationCase{u"Love Song (Acoustic Ver.)"_s, 12, u"Love Song "_s},
                      NormalisationCase{u"Hello feat. Someone"_s, 2, u"Hello+Someone"_s},
                      NormalisationCase{u"Hello feat. Someone"_s, 4, u"Hello+"_s},
                      NormalisationCase{u"Hello feat. Someone"_s, 12, u"Hello "_s},
                      NormalisationCase{u"The Feat Song"_s, 4, u"The+Song"_s},
                      NormalisationCase{u"Breathe (Remix"_s, 4, u"Breathe+"_s},
                      NormalisationCase{u"Breathe (Remix"_s, 10, u"Breathe Remix"_s},
                      NormalisationCase{u"Hey)(You"_s, 4, u"Hey+"_s},
                      NormalisationCase{u"Don't Stop [Live]"_s, 12, u"Don t Stop "_s},
                      NormalisationCase{u"Don't Stop [Live]"_s, 10, u"Don t Stop Live "_s},
                      NormalisationCase{u"AB/CD"_s, 1, u"AB/CD"_s}, NormalisationCase{u"AB/CD"_s, 10, u"AB CD"_s},
                      NormalisationCase{u"a       b"_s, 10, u"a b"_s},
                      // The remaining steps one by one.
                      NormalisationCase{u"Rock`n Roll"_s, 0, u"Rock'n Roll"_s},
                      NormalisationCase{u"Rock`n Roll"_s, 10, u"Rock n Roll"_s},
                      NormalisationCase{u"A B"_s, 9, u"A B"_s}, NormalisationCase{u"A B"_s, 8, u"A B"_s},
                      NormalisationCase{u"Song ft. Guest"_s, 12, u"Song "_s},
                      NormalisationCase{u"Song FT. Guest"_s, 10, u"Song Guest"_s},
                      NormalisationCase{u"Song featuring Guest"_s, 10, u"Song Guest"_s},
                      NormalisationCase{u"Defeated"_s, 10, u"De ed"_s},
                      NormalisationCase{u"Tune SINGLE OF THE WEEK"_s, 12, u"Tune "_s},
                      // Step 4 joined the words, so the phrase is no longer found.
                      NormalisationCase{u"Tune Single of the Week"_s, 5, u"Tune+Single+of+the+Week"_s},
                      NormalisationCase{u"a(b)c(d)e"_s, 12, u"a c d e"_s}, NormalisationCase{u"x]y[z"_s, 12, u"x y"_s},
                      NormalisationCase{u"'://?#[]@!$&\u2019()*+-,;=."_s, 10, u" "_s},
                      // Five single passes, not repeated: 208 spaces become one, 209 two.
                      NormalisationCase{u"a"_s + QString(209, u' ') + u"b"_s, 10, u"a  b"_s},
                      NormalisationCase{u"a"_s + QString(208, u' ') + u"b"_s, 10, u"a b"_s}));

TEST(NormalisationOptions, AbsentGivesNoneAndEmptyGivesEmptyForEveryOption)
{
    for (int options = 0; options < 16; ++options) {
        EXPECT_FALSE(SearchTerms::normalized(std::nullopt, options).has_value()) << options;
        // QString() is a null string but still a present value, so the result must be present too.
        // Only std::nullopt gives an absent one.
        const std::optional<QString> empty = SearchTerms::normalized(QString(), options);
        ASSERT_TRUE(empty.has_value()) << options;
        EXPECT_TRUE(empty->isEmpty()) << options;
    }
}

TEST(NormalisationOptions, FullWidthBecomesAsciiForEveryOption)
{
    // NFKC folds these letters to ASCII. The word has no space, punctuation or "feat", so one
    // expected value serves all sixteen combinations of the four bits.
    for (int options = 0; options < 16; ++options)
        EXPECT_EQ(SearchTerms::normalized(fullwidth, options), u"Fullwidth"_s) << options;
}

TEST(NormalisationOptions, TheArgumentIsNeverChanged)
{
    const QString input = u"Love Song (Acoustic Ver.)"_s;
    const QString copy = input;
    SearchTerms::normalized(input, 6);
    EXPECT_EQ(input, copy);
}

// Inputs that break naive string code: long, repetitive, unpaired surrogates, lone brackets.
TEST(NormalisationBadInput, EndsOnEveryHostileTextInLinearTime)
{
    // After normalisation the ligature entry is by far the largest: 100,000 characters grow to
    // 1,800,000.
    const QList<QString> inputs = {
        QString(100000, u'('),          QString(100000, u')') + u"("_s,
        QString(100000, u' '),          u"a"_s + QString(200, u' ') + u"b"_s,
        u"feat"_s.repeated(25000),      u"Single of the Week "_s.repeated(5000),
        QString(100000, QChar(0xD800)), QString(50000, QChar(0xDC00)) + QString(50000, QChar(0xD83D)),
        u"x[y(z"_s.repeated(20000),     QString(100000, QChar(0xFDFA)), // NFKC grows this ligature eighteen-fold
    };
    for (const QString& input : inputs) {
        for (int options : {1, 2, 4, 10, 12}) {
            QElapsedTimer timer;
            timer.start();
            const std::optional<QString> result = SearchTerms::normalized(input, options);
            ASSERT_TRUE(result.has_value());
            // Far above the real cost, far below a quadratic one on 100 000 characters.
            EXPECT_LT(timer.elapsed(), 20000) << options;
        }
    }
    const std::optional<QString> spaces = SearchTerms::normalized(u"a"_s + QString(200, u' ') + u"b"_s, 12);
    EXPECT_EQ(spaces, u"a b"_s);
    // Unpaired surrogates pass through as they are, neither dropped nor replaced by U+FFFD.
    const std::optional<QString> surrogates = SearchTerms::normalized(QString(3, QChar(0xD800)), 12);
    EXPECT_EQ(surrogates, QString(3, QChar(0xD800)));
}

// The Naver artist search page behind replaceArtistWithOfficialArtist.
class OfficialArtist : public ::testing::Test {
protected:
    // Declared before service, whose initialiser needs the address, and therefore destroyed after
    // it.
    FakeHttpServer server;
    ScopedService service{u"naverSearch"_s, server.baseUrl()};

    void answer(const QByteArray& page)
    {
        FakeHttpAnswer response;
        response.body = page;
        server.on("GET", "/search.naver", response);
    }
};

TEST_F(OfficialArtist, TakesTheFirstBoldTextAfterTheFirstArtistLink)
{
    answer(u"<a href=\"/artist?artistId=1\"><strong>아이유</strong> (IU)</a>"
           "<a href=\"?artistId=2\"><strong>Other</strong></a>"_s.toUtf8());
    EXPECT_EQ(NaverOfficialArtist::officialName(u"IU (Lee Ji-eun)"_s), u"아이유"_s);
    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/search.naver");
    // The bracketed part is cut before the search, and the space in front of it goes out as a plus
    // sign, as in the option 4 rows above.
    EXPECT_EQ(requests[0].query, "where=music_artist&query=IU+");
}

TEST_F(OfficialArtist, KeepsTagsAndEntitiesOfTheName)
{
    // The name is cut out of the page as plain text between the bold tags, so inner tags stay and
    // entities are not decoded.
    answer("x?artistId=7 <strong>Tom &amp; <em>Jerry</em></strong>");
    EXPECT_EQ(NaverOfficialArtist::officialName(u"Tom"_s), u"Tom &amp; <em>Jerry</em>"_s);
}

TEST_F(OfficialArtist, EncodesTheQueryInUtf8)
{
    answer("none");
    NaverOfficialArtist::officialName(u"빅뱅 Band"_s);
    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query, "where=music_artist&query=%EB%B9%85%EB%B1%85+Band");
}

// Whatever the artist holds, it stays the value of "query" and adds no parameter.
TEST_F(OfficialArtist, AnArtistCannotAddQueryParameters)
{
    answer("none");
    // U+FF06 and U+FF1D are the full-width "&" and "=", which NFKC turns into the ASCII
    // separators. So the normalised text, not just the input, must be kept from splitting the
    // query.
    const QList<QString> artists = {
        u"AC/DC & Co=1?x#y"_s, u"a%26where%3Dother"_s, u"a;b=c"_s,
        u"x\r\nHost: evil"_s,  u"\uFF06page\uFF1D2"_s, u"a\tb\"c<d>e"_s,
    };
    for (const QString& artist : artists) {
        server.clearRequests();
        NaverOfficialArtist::officialName(artist);
        const QList<FakeHttpRequest> requests = server.requests();
        ASSERT_EQ(requests.size(), 1) << artist.toStdString();
        // QUrlQuery splits at "&" and "=" before it decodes. An escaped separator stays inside its
        // value, while a bare one would show up as a third item.
        const QUrlQuery query(QString::fromLatin1(requests[0].query));
        const auto items = query.queryItems(QUrl::FullyDecoded);
        ASSERT_EQ(items.size(), 2) << requests[0].query.toStdString();
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ(items[0], (QPair<QString, QString>(u"where"_s, u"music_artist"_s)));
        EXPECT_EQ(items[1].first, u"query"_s);
        EXPECT_EQ(requests[0].path, "/search.naver");
    }
}

struct FallbackCase {
    const char* what;
    QByteArray page;
    int status;
};

TEST_F(OfficialArtist, EveryFailureGivesTheArtistUnchanged)
{
    // The first page has both a link and a bold name, yet its sentence saying that there are no
    // search results overrides them. In the fourth, the search for bold text stops at the next
    // artist link, so another artist's name is not taken.
    const QList<FallbackCase> cases = {
        {"no results", u"?artistId=1<strong>Name</strong> 검색결과가 없습니다"_s.toUtf8(), 200},
        {"no artist link", "<strong>Name</strong>", 200},
        {"no bold text after the link", "?artistId=1 Name", 200},
        {"bold text only after the next link", "?artistId=1 x ?artistId=2 <strong>Name</strong>", 200},
        {"empty bold text", "?artistId=1<strong></strong>", 200},
        {"not UTF-8", "?artistId=1<strong>\xFF\xFE</strong>", 200},
        {"empty page", "", 200},
        {"error page", "Internal error", 500},
    };
    for (const FallbackCase& c : cases) {
        FakeHttpAnswer response;
        response.body = c.page;
        response.status = c.status;
        server.on("GET", "/search.naver", response);
        EXPECT_EQ(NaverOfficialArtist::officialName(u"The Artist"_s), u"The Artist"_s) << c.what;
    }
}

TEST_F(OfficialArtist, AConnectionClosedWithoutAnswerGivesTheArtist)
{
    FakeHttpAnswer response;
    response.hangUp = true;
    server.on("GET", "/search.naver", response);
    EXPECT_EQ(NaverOfficialArtist::officialName(u"Nora Vale"_s), u"Nora Vale"_s);
}

TEST_F(OfficialArtist, ASearchSlowerThanTheConfiguredTimeOutGivesTheArtist)
{
    FakeHttpAnswer response;
    // This page would give "Official", so waiting past the configured limit would show up as a
    // wrong name.
    response.body = "?artistId=1<strong>Official</strong>";
    response.delayMs = 3000;
    server.on("GET", "/search.naver", response);
    Settings::setValue(u"services/timeoutMs"_s, 1000);
    const QString replaced = NaverOfficialArtist::officialName(u"Nora Vale"_s);
    // Taken back before the check, so that later tests do not run with the short limit.
    Settings::remove(u"services/timeoutMs"_s);
    EXPECT_EQ(replaced, u"Nora Vale"_s);
}

TEST(OfficialArtistOffline, AnUnreachableServiceGivesTheArtist)
{
    // Declared outside the block because it must outlive the server. When the block ends the
    // server is destroyed, and the address is left with nothing behind it.
    QString base;
    {
        FakeHttpServer closed;
        base = closed.baseUrl();
    }
    ScopedService service(u"naverSearch"_s, base);
    EXPECT_EQ(NaverOfficialArtist::officialName(u"Nora Vale"_s), u"Nora Vale"_s);
}

} // namespace
