/*
 * Checks SongMatch, which decides whether a found record belongs to a song. Table cases build a
 * Song and a Candidate and look at validationScores, the raw points of one or two passes, and at
 * accuracy, which scales the points by 0.12, returns 0 for a result under 70 and otherwise also
 * writes it into the record. Later tests take the helpers on their own: scaling, containment, word
 * splitting and the choice of words. That choice is random for longer texts, so its tests repeat
 * the call and check what must hold in each round.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>

#include "core/Song.h"
#include "search/SongMatch.h"

using namespace Qt::StringLiterals;

namespace {

struct SongFields {
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> albumArtist;
};

std::shared_ptr<Song> makeSong(const SongFields& fields)
{
    auto song = std::make_shared<Song>();
    song->setName(fields.name);
    song->setArtist(fields.artist);
    song->setAlbum(fields.album);
    song->setAlbumArtist(fields.albumArtist);
    return song;
}

// Artwork records are made with an album and no name; the album is then compared in place of the
// title.
Candidate makeRecord(std::optional<QString> name, std::optional<QString> artist,
                     std::optional<QString> album = std::nullopt)
{
    Candidate record;
    record.name = std::move(name);
    record.artist = std::move(artist);
    record.album = std::move(album);
    return record;
}

struct ValidationCase {
    const char* what;
    SongFields song;
    Candidate record;
    int pass1Score;
    // Empty when no second pass is made, as with a missing or empty album artist. In the pass 2
    // case the song's artist gives only 138, about 17 after scaling; the album artist then gives
    // 830, which becomes the accuracy of 100.
    std::optional<int> pass2Score;
    // The returned accuracy, or 0 for a rejected record: 682 * 0.12 = 81.84 gives 82, while 508 *
    // 0.12 = 60.96 gives 61, which is under 70 and so becomes 0.
    int result;
};

void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.what;
}

const SongFields afterglow{u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, std::nullopt};
const SongFields glow{u"Glow"_s, u"별빛소녀"_s, std::nullopt, u"Starlight Girls"_s};
const SongFields glowWithoutAlbumArtist{u"Glow"_s, u"별빛소녀"_s, std::nullopt, QString()};

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, ScoresAndAcceptsAsTheRulesSay)
{
    const ValidationCase& c = GetParam();
    const std::shared_ptr<Song> song = makeSong(c.song);
    const std::optional<SongMatch::Scores> scores = SongMatch::validationScores(*song, c.record);
    ASSERT_TRUE(scores.has_value());
    EXPECT_EQ(scores->pass1, c.pass1Score);
    EXPECT_EQ(scores->pass2, c.pass2Score);

    // accuracy writes into the record it is given, so it gets a copy of the const test parameter.
    Candidate record = c.record;
    EXPECT_EQ(SongMatch::accuracy(*song, record), c.result);
    if (c.result) {
        EXPECT_EQ(record.accuracy, c.result);
    } else {
        // For a rejected record 0 is returned but not stored.
        EXPECT_FALSE(record.accuracy.has_value());
    }
    // Nothing but "accuracy" is written.
    EXPECT_EQ(record.name, c.record.name);
    EXPECT_EQ(record.artist, c.record.artist);
    EXPECT_EQ(record.album, c.record.album);
}

// "the " is removed wherever it stands, so "Breathe Easy" turns into "BreaEasy" and matches a
// record of that name. An empty text is never found, so two empty titles do not match: even with
// the right artist the score stays at 532, 64 after scaling, which is too low. The row with 1500
// points shows that an accuracy may go above 100.
INSTANTIATE_TEST_SUITE_P(
    Examples, Validation,
    ::testing::Values(
        ValidationCase{"exact title, artist without The", afterglow, makeRecord(u"Afterglow"_s, u"Marlows"_s), 682,
                       std::nullopt, 82},
        ValidationCase{"exact title and artist", afterglow, makeRecord(u"Afterglow"_s, u"The Marlows"_s), 682,
                       std::nullopt, 82},
        ValidationCase{"remix of the title", afterglow, makeRecord(u"Afterglow (Remix)"_s, u"The Marlows"_s), 508,
                       std::nullopt, 0},
        ValidationCase{"another artist", afterglow, makeRecord(u"Afterglow"_s, u"Someone Else"_s), 138, std::nullopt,
                       0},
        ValidationCase{"another title", afterglow, makeRecord(u"Run Along Home"_s, u"The Marlows"_s), 310, std::nullopt,
                       0},
        ValidationCase{"artwork by album", afterglow, makeRecord(std::nullopt, u"The Marlows"_s, u"Hush!"_s), 682,
                       std::nullopt, 82},
        ValidationCase{"album artist in pass 2", glow, makeRecord(u"Glow"_s, u"Starlight Girls"_s), 138, 830, 100},
        ValidationCase{"empty album artist: no pass 2", glowWithoutAlbumArtist,
                       makeRecord(u"Glow"_s, u"Starlight Girls"_s), 138, std::nullopt, 0},
        ValidationCase{"not capped at 100",
                       SongFields{u"Slow River Song"_s, u"Nora Vale"_s, std::nullopt, std::nullopt},
                       makeRecord(u"Slow River Song"_s, u"Nora Vale"_s), 1500, std::nullopt, 180},
        ValidationCase{"letter case is ignored", afterglow, makeRecord(u"AFTERGLOW"_s, u"mARLOWS"_s), 682, std::nullopt,
                       82},
        ValidationCase{"the candidate is normalised to NFKC", afterglow,
                       makeRecord(u"\uFF21\uFF46\uFF54\uFF45\uFF52\uFF47\uFF4C\uFF4F\uFF57"_s, u"Marlows"_s), 682,
                       std::nullopt, 82},
        ValidationCase{"plain removal of \"the \" inside words",
                       SongFields{u"Breathe Easy"_s, u"Nora Vale"_s, std::nullopt, std::nullopt},
                       makeRecord(u"BreaEasy"_s, u"Nora Vale"_s), 904, std::nullopt, 108},
        ValidationCase{"an empty song title is never found",
                       SongFields{QString(), u"Nora Vale"_s, std::nullopt, std::nullopt},
                       makeRecord(QString(), u"Nora Vale"_s), 532, std::nullopt, 0}));

TEST(ValidationRejects, RecordsOrSongsWithoutTheKeysItNeeds)
{
    const std::shared_ptr<Song> song = makeSong(afterglow);
    const QList<Candidate> records = {
        Candidate{},
        makeRecord(u"Afterglow"_s, std::nullopt),
        makeRecord(std::nullopt, u"Marlows"_s),
        [] {
            // makeRecord has no parameter for lyrics, so this record is filled by hand. Lyrics and
            // an artist without a title or album are not enough for a comparison.
            Candidate r;
            r.lyricsString = u"la la"_s;
            r.artist = u"Marlows"_s;
            return r;
        }(),
    };
    for (const Candidate& original : records) {
        Candidate record = original;
        EXPECT_FALSE(SongMatch::validationScores(*song, record).has_value());
        EXPECT_EQ(SongMatch::accuracy(*song, record), 0);
        EXPECT_FALSE(record.accuracy.has_value());
    }
    const Candidate good = makeRecord(u"Afterglow"_s, u"Marlows"_s);
    for (const SongFields& fields : {SongFields{std::nullopt, u"The Marlows"_s, {}, {}},
                                     SongFields{u"Afterglow"_s, std::nullopt, {}, {}}, SongFields{}}) {
        Candidate record = good;
        EXPECT_EQ(SongMatch::accuracy(*makeSong(fields), record), 0);
        EXPECT_FALSE(record.accuracy.has_value());
    }
}

TEST(ValidationAccuracy, IsTheScoreTimesPointTwelveRoundedHalfAwayFromZero)
{
    // 579 * 0.12 = 69.48 gives 69 and 580 * 0.12 = 69.6 gives 70, so 580 is the lowest score that
    // reaches 70. Negative scores round by size in the same way: -80 gives -9.6 and so -10. An
    // exact half cannot occur with a whole score, since twelve times a whole number never ends in
    // 50.
    const QList<QPair<int, int>> cases = {
        {579, 69}, {580, 70}, {0, 0}, {682, 82}, {830, 100}, {1500, 180}, {138, 17}, {-80, -10}, {-4, 0},
    };
    for (const auto& [score, accuracy] : cases)
        EXPECT_EQ(SongMatch::accuracyForScore(score), accuracy) << score;
}

TEST(ValidationContainment, IsCaseInsensitiveAndNeverFindsTheEmptyString)
{
    struct Case {
        QString haystack;
        QString needle;
        bool found;
    };
    // The last rows need a search that can step back. In "abababac" the first try for "ababac"
    // fails at the sixth character, yet the match starts at index 2, inside the part already read;
    // going on behind the failed part would miss it. Unpaired surrogates are compared unit by
    // unit, so the same two in the other order do not match.
    const QList<Case> cases = {
        {u"abc"_s, QString(), false},
        {QString(), QString(), false},
        {QString(), u"a"_s, false},
        {u"Hello World"_s, u"wORLD"_s, true},
        {u"Hello"_s, u"Hello!"_s, false},
        {u"ΣΑΣ"_s, u"σας"_s, true},
        // Simple folding keeps lengths: "ß" is not "ss".
        {u"Straße"_s, u"STRASSE"_s, false},
        {u"x\U0001D400y"_s, u"\U0001D400Y"_s, true},
        {QChar(0xD800) + u"a"_s, QChar(0xD800) + u"A"_s, true},
        {QString(QChar(0xDC00)) + QChar(0xD800), QString(QChar(0xD800)) + QChar(0xDC00), false},
        {u"aabaabaaab"_s, u"aabaaab"_s, true},
        {u"abababac"_s, u"ababac"_s, true},
        {u"abababab"_s, u"ababac"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SongMatch::containsCaseInsensitive(c.haystack, c.needle), c.found)
            << c.haystack.toStdString() << " / " << c.needle.toStdString();
}

TEST(ValidationWords, EveryWhitespaceCharacterSeparates)
{
    // An empty text gives one empty word rather than none. Likewise, two separators in a row give
    // an empty word between them.
    EXPECT_EQ(SongMatch::splitWords(QString()), QStringList{QString()});
    EXPECT_EQ(SongMatch::splitWords(u"a  b"_s), (QStringList{u"a"_s, QString(), u"b"_s}));
    EXPECT_EQ(SongMatch::splitWords(u" a "_s), (QStringList{QString(), u"a"_s, QString()}));
    EXPECT_EQ(SongMatch::splitWords(u"a\tb\u3000c\nd"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
}

TEST(ValidationWords, ChoosesAllOfFiveOrFiveDistinctOfMore)
{
    EXPECT_TRUE(SongMatch::chooseWordPositions(0).isEmpty());
    EXPECT_EQ(SongMatch::chooseWordPositions(5), (QList<qsizetype>{0, 1, 2, 3, 4}));
    for (qsizetype count : {6, 7, 100000}) {
        // Above five words the choice is random, so one round would prove little. The set below
        // has five members only if no position repeats.
        for (int round = 0; round < 100; ++round) {
            const QList<qsizetype> positions = SongMatch::chooseWordPositions(count);
            ASSERT_EQ(positions.size(), 5);
            EXPECT_EQ(QSet<qsizetype>(positions.begin(), positions.end()).size(), 5);
            for (qsizetype position : positions) {
                EXPECT_GE(position, 0);
                EXPECT_LT(position, count);
            }
        }
    }
}

// Words of each text are looked up in the other. "x x" against "x" gives two hits one way and one
// the other, so 3. With seven words on each side, five are chosen from each and all are found, so
// 10.
TEST(ValidationWords, OverlapCountsEachChosenWordOnce)
{
    // Short texts: every word, duplicates included, is tested.
    EXPECT_EQ(SongMatch::wordOverlap(u"x x"_s, u"x"_s, 1), 3);
    EXPECT_EQ(SongMatch::wordOverlap(u"a b c d e f g"_s, u"a b c d e f g"_s, 1), 10);
    // Six words: only "a" can be found, and it is chosen at most once.
    QSet<int> seen;
    // The "a" of the short text is always found, which gives 1. Five of the long text's six words
    // are chosen, so with an even choice its "a" is left out about once in six rounds. Over 300
    // rounds both 1 and 2 are then practically certain to turn up.
    for (int round = 0; round < 300; ++round) {
        const int score = SongMatch::wordOverlap(u"a"_s, u"a z z z z z"_s, 1);
        ASSERT_TRUE(score == 1 || score == 2) << score;
        seen.insert(score);
    }
    EXPECT_EQ(seen.size(), 2);
}

TEST(ValidationBadInput, EndsOnHostileTexts)
{
    const QList<QString> texts = {
        QString(100000, u'a'),     QString(100000, u' '),     u"("_s.repeated(100000),   QString(100000, QChar(0xD800)),
        u"the "_s.repeated(25000), u"a b "_s.repeated(25000), u"mix "_s.repeated(25000),
    };
    // A long needle that almost matches everywhere: quadratic for a naive search.
    const QString nearMiss = u"b"_s + QString(50000, u'a');
    for (const QString& text : texts) {
        const std::shared_ptr<Song> song = makeSong({text, text, text, text});
        for (const Candidate& original :
             {makeRecord(text, text), makeRecord(nearMiss, nearMiss), makeRecord(std::nullopt, text, text)}) {
            Candidate record = original;
            QElapsedTimer timer;
            timer.start();
            const int result = SongMatch::accuracy(*song, record);
            // The random choice of words can change the exact number, but an accuracy under 70
            // must come back as 0.
            EXPECT_TRUE(result == 0 || result >= 70) << result;
            EXPECT_LT(timer.elapsed(), 20000);
        }
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SongMatch::containsCaseInsensitive(QString(100000, u'a'), nearMiss));
    EXPECT_LT(timer.elapsed(), 20000);
}

} // namespace
