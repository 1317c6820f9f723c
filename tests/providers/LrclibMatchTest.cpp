/*
 * Checks how LRCLIB records are matched to a track's tags by calling the LrclibMatch functions
 * directly on values built here, with no server. The first test runs choose() over one fixed list,
 * so a row says which id must win and, through the rest of the list, what must lose. The second
 * pins the spellings to ask with and the version words read from a title. The third covers reading
 * JSON answers, including broken ones and an overlong list.
 */
#include "providers/lyrics/LrclibMatch.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using LrclibMatch::Record;
using LrclibMatch::Tags;

namespace {

// Every record that is not instrumental gets the same synced line, so a choice between records can
// only come from the tags and the length. An instrumental one has a null string instead.
Record record(qint64 id, const QString& title, const QString& artist, const QString& album, double duration,
              bool instrumental = false)
{
    Record r;
    r.id = id;
    r.trackName = title;
    r.artistName = artist;
    r.albumName = album;
    r.duration = duration;
    r.instrumental = instrumental;
    r.syncedLyrics = instrumental ? QString() : u"[00:01.00] la"_s;
    return r;
}

// What a stand-in of the database holds: studio and live records, a radio edit and a remix of one
// song, a cover and its original, and the decoys that an eager cleaner falls for.
const QList<Record> kDatabase = {
    record(1, u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200),
    record(2, u"Afterglow (Live)"_s, u"The Marlows"_s, u"Live at Home"_s, 245),
    record(3, u"Song"_s, u"Salt"_s, u"Shakers"_s, 180),
    record(4, u"Paper Boats"_s, u"Nora Vale"_s, u"Rivers"_s, 210),
    record(5, u"Paper Boats (Radio Edit)"_s, u"Nora Vale"_s, u"Rivers"_s, 190),
    record(6, u"Paper Boats (Night Remix)"_s, u"Nora Vale"_s, u"Remixes"_s, 211),
    record(7, u"Don't Stop"_s, u"Beyoncé"_s, u"X"_s, 230),
    record(8, u"Hello"_s, u"아이유"_s, u"Palette"_s, 200),
    record(9, u"Yesterday"_s, u"Cover Band"_s, u"Covers"_s, 125),
    record(10, u"Yesterday"_s, u"The Beatles"_s, u"Help!"_s, 125),
    record(11, u"Glass"_s, u"Mira Sol"_s, u"Glass"_s, 199, true),
};

// An empty expected means that no record may be chosen, which the decoy rows ask for.
struct Case {
    const char* what;
    Tags tags;
    std::optional<qint64> expected;
};

} // namespace

TEST(LrclibMatchTest, ChoosesTheRecordOfTheTrackOrNone)
{
    // Stands for an album tag that is absent, as opposed to one that is present and empty.
    const std::optional<QString> none;
    // The seconds matter in each row. 200.6 is 0.6 from record 1 and is accepted, while 203.1 is
    // 3.1 away and is not. 245 is exactly the length of record 2, yet without a live note in the
    // title nothing is chosen. The club mix has the exact length of record 4 and is one second
    // from the remix, and gets neither.
    const QList<Case> cases = {
        {"exact tags", {u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200.6}, 1},
        {"a remaster note", {u"Afterglow (Remastered 2011)"_s, u"The Marlows"_s, none, 201}, 1},
        {"a remaster after a dash", {u"Afterglow - 2015 Remaster"_s, u"The Marlows"_s, none, 199}, 1},
        {"a featured artist in the title", {u"Afterglow (feat. Ana)"_s, u"The Marlows"_s, none, 200}, 1},
        {"an explicit note", {u"Paper Boats (Explicit)"_s, u"Nora Vale"_s, none, 210}, 4},
        {"artist - title in the title tag", {u"The Marlows - Afterglow"_s, u"The Marlows"_s, none, 200}, 1},
        {"feat. in the artist", {u"Afterglow"_s, u"The Marlows feat. Ana"_s, none, 200}, 1},
        {"ft. in the artist", {u"Afterglow"_s, u"The Marlows ft. Ana"_s, none, 200}, 1},
        {"full-width letters and doubled spaces", {u"Ａｆｔｅｒｇｌｏｗ"_s, u"The  Marlows"_s, none, 200}, 1},
        {"a curly apostrophe and a missing accent", {u"Don’t Stop"_s, u"Beyonce"_s, none, 230}, 7},
        {"a romanized name in brackets", {u"Hello"_s, u"아이유 (IU)"_s, none, 200}, 8},
        {"a live file gets the live record", {u"Afterglow [Live]"_s, u"The Marlows"_s, none, 244}, 2},
        {"a radio edit gets the radio edit", {u"Paper Boats (Radio Edit)"_s, u"Nora Vale"_s, none, 190}, 5},
        {"the album cut gets the album cut", {u"Paper Boats"_s, u"Nora Vale"_s, u"Rivers"_s, 210.4}, 4},
        {"a remix gets the remix", {u"Paper Boats (Night Remix)"_s, u"Nora Vale"_s, none, 211}, 6},
        {"a cover gets the cover", {u"Yesterday"_s, u"Cover Band"_s, none, 125}, 9},
        {"one of two credits, the album agreeing", {u"Paper Boats"_s, u"Nora Vale & Kim"_s, u"Rivers"_s, 210}, 4},
        {"an instrumental record is still the track's", {u"Glass"_s, u"Mira Sol"_s, none, 199}, 11},
        // Decoys: each would be taken by a cleaner that only looks at names, or only at lengths.
        {"a live file where only the studio record has its length",
         {u"Afterglow (Live)"_s, u"The Marlows"_s, none, 200},
         std::nullopt},
        {"a live file without its note", {u"Afterglow"_s, u"The Marlows"_s, none, 245}, std::nullopt},
        {"the remix's length for the original", {u"Paper Boats (Club Mix)"_s, u"Nora Vale"_s, none, 210}, std::nullopt},
        {"a band is not one of its words", {u"Song"_s, u"Salt & Cedar"_s, none, 180}, std::nullopt},
        {"one of two credits on another album", {u"Song"_s, u"Salt & Cedar"_s, u"Waves"_s, 180}, std::nullopt},
        {"another cover is not the original", {u"Yesterday"_s, u"Another Cover"_s, none, 125}, std::nullopt},
        {"three seconds off", {u"Afterglow"_s, u"The Marlows"_s, none, 203.1}, std::nullopt},
        {"another song of the artist", {u"Afterglow Two"_s, u"The Marlows"_s, none, 200}, std::nullopt},
        {"a title with a bracket that is part of it",
         {u"Afterglow (Reprise)"_s, u"The Marlows"_s, none, 200},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Record> chosen = LrclibMatch::choose(kDatabase, c.tags);
        // Both sides are optional ids, so a missed record, a wrong record and an unwanted record
        // all fail in this one comparison.
        EXPECT_EQ(chosen ? std::optional<qint64>(chosen->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(LrclibMatchTest, AsksWithTheTagsFirstThenTheCleanedForms)
{
    EXPECT_EQ(LrclibMatch::titleQueries(u"Afterglow (Remastered 2011)"_s, u"The Marlows"_s),
              (QStringList{u"Afterglow (Remastered 2011)"_s, u"Afterglow"_s}));
    // The artist prefix and the bracketed note go in one step: there is no half-cleaned "Afterglow
    // [Live]" between the two entries.
    EXPECT_EQ(LrclibMatch::titleQueries(u"The Marlows - Afterglow [Live]"_s, u"The Marlows"_s),
              (QStringList{u"The Marlows - Afterglow [Live]"_s, u"Afterglow"_s}));
    // Outer spaces are trimmed even from the first form, but the full-width letters stay there and
    // are folded only in the second.
    EXPECT_EQ(LrclibMatch::titleQueries(u"Ａｆｔｅｒｇｌｏｗ  "_s, QString()),
              (QStringList{u"Ａｆｔｅｒｇｌｏｗ"_s, u"Afterglow"_s}));
    EXPECT_EQ(LrclibMatch::artistQueries(u"Nora Vale feat. Kim"_s),
              (QStringList{u"Nora Vale feat. Kim"_s, u"Nora Vale"_s}));
    // A bracketed name may be the one the database uses, so the text outside and the text inside
    // are both asked, in that order.
    EXPECT_EQ(LrclibMatch::artistQueries(u"아이유 (IU)"_s), (QStringList{u"아이유 (IU)"_s, u"아이유"_s, u"IU"_s}));
    // Asking is wider than choosing: "Salt" is queried here, yet choose() refuses record 3 for
    // "Salt & Cedar".
    EXPECT_EQ(LrclibMatch::artistQueries(u"Salt & Cedar"_s), (QStringList{u"Salt & Cedar"_s, u"Salt"_s}));
    EXPECT_EQ(LrclibMatch::versionKinds(u"Song (Live) - Radio Edit"_s), (QStringList{u"live"_s, u"radio edit"_s}));
    // Remaster and guest notes are not version kinds, which fits the rows above where such titles
    // still get the studio record.
    EXPECT_EQ(LrclibMatch::versionKinds(u"Song (Remastered) [feat. X]"_s), QStringList());
}

TEST(LrclibMatchTest, ReadsAnswersAndBoundsASearch)
{
    EXPECT_EQ(LrclibMatch::readRecord(R"({"id":3,"trackName":"A","artistName":"B","duration":200.5,
                                          "instrumental":true})")
                  ->duration,
              200.5);
    // A missing length does not spoil the record; it only leaves the duration empty. A blank
    // title, as in the next check, does spoil it.
    EXPECT_TRUE(LrclibMatch::readRecord(R"({"id":3,"trackName":"A","artistName":"B"})")->duration == std::nullopt);
    EXPECT_FALSE(LrclibMatch::readRecord(R"({"id":3,"trackName":"","artistName":"B"})"));
    EXPECT_FALSE(LrclibMatch::readRecord("[1,2]"));
    EXPECT_FALSE(LrclibMatch::readRecord("not json"));

    // Eighty valid objects are followed by a number and a string. The size check below holds only
    // while maxSearchEntries is at most 80, so a higher cap needs a longer loop here.
    QByteArray many = "[";
    for (int i = 0; i < 80; ++i)
        many +=
            QByteArray(i ? "," : "") + R"({"id":)" + QByteArray::number(i) + R"(,"trackName":"A","artistName":"B"})";
    many += R"(,7,"x"])";
    EXPECT_EQ(LrclibMatch::readSearchAnswer(many).size(), LrclibMatch::maxSearchEntries);
    // A lone object is not a list of answers, even though it parses as JSON.
    EXPECT_TRUE(LrclibMatch::readSearchAnswer(R"({"id":1})").isEmpty());
}
