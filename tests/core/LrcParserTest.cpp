/*
 * Checks LrcParser, mostly through tables of texts and the records they must give. In a record the
 * lines, times, words and translations are parallel lists: two lead-in entries come first, then
 * the lines in time order, then two closing entries, so the first line is at index 2. parse() and
 * parseBytes() build such records, while readLines() gives the lines without that frame and keeps
 * what the record drops. The other tests cover finding the sidecar, files that are refused and
 * telling word times from other angle brackets.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/LrcParser.h"
#include "core/TimedLyrics.h"
#include "platform/SystemLog.h"
#include "support/ScopedLanguage.h"

using namespace Qt::StringLiterals;

namespace {

// One text and the part of the record that depends on it; the test adds the fixed entries around
// it.
struct LrcCase {
    const char* what;
    QString text;
    std::optional<QList<float>> sync; // none: no record
    QStringList lines; // between the lead-in and the sentinel entries
};

TEST(LrcParserTest, ReadsEveryFormIntoTheServicesRecord)
{
    // Times are minutes and seconds with up to three decimals, so 01:02 is 62 and sorts after 3.25
    // and 4.5. An offset is in milliseconds and is subtracted: +500 turns 2.00 into 1.5 and holds
    // 0.20 at 0, while -250 turns 2.00 into 2.25. Seconds need two digits below 60, which is why
    // 00:1.00 and 00:61.00 are skipped, and <1:2> stays in the text for its single digit.
    const QList<LrcCase> cases = {
        {"hundredths", u"[00:05.00]A\n[00:07.50]B"_s, QList<float>{5, 7.5f}, {u"A"_s, u"B"_s}},
        {"whole seconds and milliseconds",
         u"[01:02]A\n[00:03.250]B\n[00:04.5]C"_s,
         QList<float>{3.25f, 4.5f, 62},
         {u"B"_s, u"C"_s, u"A"_s}},
        {"several time tags on one line",
         u"[00:01.00][00:09.00] Chorus\n[00:05.00]Verse"_s,
         QList<float>{1, 5, 9},
         {u"Chorus"_s, u"Verse"_s, u"Chorus"_s}},
        {"lines out of order are sorted, a second line at one time is no line of its own",
         u"[00:09.00]C\n[00:02.00]A\n[00:02.00]A translated"_s,
         QList<float>{2, 9},
         {u"A"_s, u"C"_s}},
        {"headers give title, artist and album and are not lines",
         u"[ti:Afterglow]\n[ar:The Marlows]\n[al:Hush!]\n[by:someone]\n[length:03:12]\n[00:01.00]x"_s,
         QList<float>{1},
         {u"x"_s}},
        {"a positive offset shows the lines earlier",
         u"[offset:+500]\n[00:02.00]A\n[00:00.20]B"_s,
         QList<float>{0, 1.5f},
         {u"B"_s, u"A"_s}},
        {"a negative offset later", u"[offset:-250]\n[00:02.00]A"_s, QList<float>{2.25f}, {u"A"_s}},
        {"blank lines, CR LF and spaces around",
         u"\r\n  [00:01.00]  a  \r\n\r\n[00:02.00]b\r"_s,
         QList<float>{1, 2},
         {u"a"_s, u"b"_s}},
        {"a byte-order mark", u"\uFEFF[00:01.00]a"_s, QList<float>{1}, {u"a"_s}},
        {"a time tag alone is an empty line", u"[00:01.00]a\n[00:03.00]"_s, QList<float>{1, 3}, {u"a"_s, QString()}},
        {"word times of the enhanced form are dropped",
         u"[00:01.00]<00:01.00>Hel <00:01.40>lo"_s,
         QList<float>{1},
         {u"Hel lo"_s}},
        {"a \"<\" that opens no word time stays in the text",
         u"[00:01.00]a < b <<00:01.50>c <1:2> d<"_s,
         QList<float>{1},
         {u"a < b <c <1:2> d<"_s}},
        {"malformed lines are skipped",
         u"plain text\n[00:1.00]one digit\n[00:61.00]seconds\n[00:01.0000]four\n[aa:bb.cc]letters\n"
         "[00:01.00 open\n[00:04.00]kept"_s,
         QList<float>{4},
         {u"kept"_s}},
        {"brackets later in the text stay", u"[00:01.00][Chorus] la"_s, QList<float>{1}, {u"[Chorus] la"_s}},
        {"an empty text", QString(), std::nullopt, {}},
        {"headers only", u"[ti:t]\n[ar:a]\n"_s, std::nullopt, {}},
        {"plain lyrics", u"first line\n[Chorus]\nsecond line"_s, std::nullopt, {}},
    };
    const float sentinel = TimedLyrics::sentinelTime();
    for (const LrcCase& c : cases) {
        const std::optional<Candidate> record = LrcParser::parse(c.text);
        // Stops when only one side has a value, since c.sync is dereferenced below on the strength
        // of the record being there.
        ASSERT_EQ(bool(record), bool(c.sync)) << c.what;
        if (!record)
            continue;
        // For the first case the whole list is -1, -1, 5, 7.5 and the sentinel time twice.
        EXPECT_EQ(record->sync, (QList<float>{-1, -1} + *c.sync + QList<float>{sentinel, sentinel})) << c.what;
        // The four surrounding entries are single spaces, not empty strings, and keep this list as
        // long as the times.
        EXPECT_EQ(record->lyricsArray, QStringList({u" "_s, u" "_s}) + c.lines + QStringList({u" "_s, u" "_s}))
            << c.what;
        // With translations the plain text also holds their lines, so it is no longer the lines
        // joined. That is the case with two texts at 2.00.
        if (!record->translations) {
            EXPECT_EQ(record->lyricsString, record->lyricsArray->join(u'\n')) << c.what;
        }
        EXPECT_EQ(record->accuracy, 1000) << c.what;
    }

    // Picked by position: index 4 is the case with the headers and index 0 one without any. A case
    // added before them moves both.
    const std::optional<Candidate> tagged = LrcParser::parse(cases[4].text);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->name, u"Afterglow"_s);
    EXPECT_EQ(tagged->artist, u"The Marlows"_s);
    EXPECT_EQ(tagged->album, u"Hush!"_s);
    EXPECT_FALSE(LrcParser::parse(cases[0].text)->name);
}

// The log line, which yolvi-cli prints, is in the language in use.
TEST(LrcParserTest, RefusesTextThatIsNotUtf8WithALogLine)
{
    const struct {
        const char* language;
        QString said;
    } cases[] = {{"en", u"not UTF-8"_s}, {"ko", u"UTF-8 텍스트가 아니어서"_s}};
    for (const auto& c : cases) {
        ScopedLanguage language(QString::fromLatin1(c.language));
        // Without the translation in place the check for the Korean words could not pass, so the
        // test stops here with the real reason.
        ASSERT_TRUE(language.installed());
        QStringList log;
        // The sink holds a reference to the local list and has to be taken out again before the
        // list goes. Between here and that point only EXPECT is used, as an ASSERT would return
        // with the sink still set.
        SystemLog::setSink([&log](const QString& line) { log << line; });
        // "가사" in code page 949.
        const QByteArray legacy = QByteArray("[00:01.00]") + QByteArray("\xB0\xA1\xBB\xE7");
        EXPECT_FALSE(LrcParser::parseBytes(legacy, u"/music/song.lrc"_s));
        const std::optional<Candidate> utf8 =
            LrcParser::parseBytes("\xEF\xBB\xBF[00:01.00]\xEA\xB0\x80\xEC\x82\xAC", u"x"_s);
        SystemLog::setSink({});

        // Exactly one line: the refused text is reported once and the valid one not at all.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(u"/music/song.lrc"_s)) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(c.said)) << log[0].toStdString();
        ASSERT_TRUE(utf8);
        EXPECT_EQ(utf8->lyricsArray->at(2), u"가사"_s);
    }
}

TEST(LrcParserTest, FindsTheSidecarInAnyCaseOfTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The default content is one timed line, so a sidecar made without other bytes can also be
    // parsed, as two.LrC is below.
    const auto touch = [&dir](const QString& name, const QByteArray& bytes = "[00:01.00]x") {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    touch(u"one.mp3"_s);
    touch(u"one.lrc"_s);
    touch(u"two.flac"_s);
    touch(u"two.LrC"_s);
    // A name with an inner dot: the part before the last extension, "three.live", is what has to
    // match.
    touch(u"three.live.ogg"_s);
    touch(u"three.live.LRC"_s);
    touch(u"four.mp3"_s);
    // Differs from four.mp3 in the case of the name and not of the extension, which is not enough
    // for a match.
    touch(u"Four.lrc"_s);
    touch(u"five.mp3"_s);
    // A folder whose name would fit exactly, so only a check of its kind can rule it out.
    QDir(dir.path()).mkdir(u"five.lrc"_s);

    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"one.mp3"_s)), dir.filePath(u"one.lrc"_s));
    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"two.flac"_s)), dir.filePath(u"two.LrC"_s));
    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"three.live.ogg"_s)), dir.filePath(u"three.live.LRC"_s));
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"four.mp3"_s))) << "the name itself must match exactly";
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"five.mp3"_s))) << "a folder is no file";
    // Neither the audio file nor a sidecar exists, and the answer is simply none.
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"six.mp3"_s)));

    const std::optional<Candidate> read = LrcParser::parseFile(dir.filePath(u"two.LrC"_s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lyricsArray->at(2), u"x"_s);
    touch(u"big.lrc"_s, QByteArray(TimedLyrics::maxBytes + 1, '\n'));
    EXPECT_FALSE(LrcParser::parseFile(dir.filePath(u"big.lrc"_s)));
    EXPECT_FALSE(LrcParser::parseFile(dir.filePath(u"missing.lrc"_s)));
}

// The expected lines carry no lead-in or closing entries, since readLines() returns only what the
// text holds.
struct RawLinesCase {
    const char* what;
    QString text;
    QList<LyricLine> lines;
};

TEST(LrcParserTest, ReadsTheLinesAsWrittenForACheckBeforePublishing)
{
    // A line without a time keeps its place after the line before it, so "stray words" stays
    // between 1.0 and 3.0, and "intro" leads because nothing stands before it. A line with two
    // tags is listed at each time: the chorus at 1 and 5 encloses the verse at 3. The offset of
    // 1500 ms takes 1.0 to 0 and 4.0 to 2.5.
    const QList<RawLinesCase> cases = {
        {"headers and blank lines are left out, a blank timed line stays",
         u"[ti:Afterglow]\n[length:03:20]\n[by:me]\n\n[00:01.00]one\n[00:02.50]\n"_s,
         {{1.0, u"one"_s}, {2.5, QString()}}},
        {"a line without a time keeps its text and its place",
         u"[00:01.00]one\nstray words\n[00:03.00]three"_s,
         {{1.0, u"one"_s}, {std::nullopt, u"stray words"_s}, {3.0, u"three"_s}}},
        {"an untimed line before every timed one comes first",
         u"intro\n[00:01.00]one"_s,
         {{std::nullopt, u"intro"_s}, {1.0, u"one"_s}}},
        {"a broken tag is text without a time", u"[0:1]one"_s, {{std::nullopt, u"[0:1]one"_s}}},
        {"several tags give a line each, in time order",
         u"[00:01.00][00:05.00]chorus\n[00:03.00]verse"_s,
         {{1.0, u"chorus"_s}, {3.0, u"verse"_s}, {5.0, u"chorus"_s}}},
        {"word times are kept", u"[00:01.00]<00:01.00>one <00:01.50>two"_s, {{1.0, u"<00:01.00>one <00:01.50>two"_s}}},
        {"the offset moves every time, never below zero",
         u"[offset:+1500]\n[00:01.00]a\n[00:04.00]b"_s,
         {{0.0, u"a"_s}, {2.5, u"b"_s}}},
    };
    for (const RawLinesCase& c : cases)
        EXPECT_EQ(LrcParser::readLines(c.text), c.lines) << c.what;
}

TEST(LrcParserTest, TellsWordTimesFromOtherAngleBrackets)
{
    EXPECT_TRUE(LrcParser::hasWordTimes(u"<00:01.00>one"_s));
    EXPECT_TRUE(LrcParser::hasWordTimes(u"one <01:02.345>two"_s));
    // One digit of minutes and no decimals are enough here, but the seconds have two digits.
    EXPECT_TRUE(LrcParser::hasWordTimes(u"one <1:02>"_s));
    // Brackets around a bare number or a markup tag have no minutes and seconds in them, so they
    // are ordinary text.
    EXPECT_FALSE(LrcParser::hasWordTimes(u"1 < 2 > 0"_s));
    EXPECT_FALSE(LrcParser::hasWordTimes(u"<b>bold</b>"_s));
    EXPECT_FALSE(LrcParser::hasWordTimes(u"plain"_s));
}

// Word times are in seconds after the start of the line, not after the start of the song.
struct WordCase {
    const char* what;
    QString text;
    QString line; // the first line's text
    QList<LyricWord> words; // its words, from the line's start
};

TEST(LrcParserTest, ReadsWordTimesIntoTheWordsOfTheLine)
{
    // In the first case 12.40 - 12.00 gives 0.4 and 12.90 - 12.00 gives 0.9. A closing time
    // becomes a word with empty text: 2.25 - 1.00 = 1.25. Times never run backwards: in a line at
    // 5.00, a word at 4.00 is held at 0, the next at 6.00 is at 1, and one at 5.50 after it is
    // held at 1 too. A time directly followed by another has no text and is dropped, so that
    // line's first word starts at 0.2.
    const QList<WordCase> cases = {
        {"each word from its time, counted from the line",
         u"[00:12.00]<00:12.00>Down <00:12.40>by <00:12.90>the"_s,
         u"Down by the"_s,
         {{0, u"Down "_s}, {0.4f, u"by "_s}, {0.9f, u"the"_s}}},
        {"a time after the last word is when it ends",
         u"[00:01.00]<00:01.00>la <00:01.50>la<00:02.25>"_s,
         u"la la"_s,
         {{0, u"la "_s}, {0.5f, u"la"_s}, {1.25f, QString()}}},
        {"text before the first word time starts with the line",
         u"[00:01.00]oh <00:01.50>yeah"_s,
         u"oh yeah"_s,
         {{0, u"oh "_s}, {0.5f, u"yeah"_s}}},
        {"blanks after the times",
         u"[00:01.00]<00:01.00> Down<00:01.40> by "_s,
         u"Down by"_s,
         {{0, u"Down"_s}, {0.4f, u" by"_s}}},
        {"a time before the line or before the word before is held back",
         u"[00:05.00]<00:04.00>a <00:06.00>b <00:05.50>c"_s,
         u"a b c"_s,
         {{0, u"a "_s}, {1, u"b "_s}, {1, u"c"_s}}},
        {"a \"<\" that opens no word time stays in its word",
         u"[00:01.00]<00:01.00>1 < 2 <00:01.50>ok <b>"_s,
         u"1 < 2 ok <b>"_s,
         {{0, u"1 < 2 "_s}, {0.5f, u"ok <b>"_s}}},
        {"two times in a row: the first has no word",
         u"[00:01.00]<00:01.00><00:01.20>la"_s,
         u"la"_s,
         {{0.2f, u"la"_s}}},
        {"the offset moves the words with their line",
         u"[offset:+500]\n[00:02.00]<00:02.00>a <00:02.50>b"_s,
         u"a b"_s,
         {{0, u"a "_s}, {0.5f, u"b"_s}}},
        {"Hangul words",
         u"[00:01.00]<00:01.00>달빛이 <00:01.80>같이"_s,
         u"달빛이 같이"_s,
         {{0, u"달빛이 "_s}, {0.8f, u"같이"_s}}},
        {"a line without word times has no words", u"[00:01.00]plain <b>text</b>"_s, u"plain <b>text</b>"_s, {}},
        {"a line of word times alone is an empty line", u"[00:01.00]<00:01.00><00:02.00>"_s, QString(), {}},
    };
    for (const WordCase& c : cases) {
        const std::optional<Candidate> record = LrcParser::parse(c.text);
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->lyricsArray->at(2), c.line) << c.what;
        // The words are a list for each entry of the record, so index 2 belongs to the first line.
        // A record without words counts as an empty list here.
        const QList<LyricWord> words = record->words ? record->words->at(2) : QList<LyricWord>();
        EXPECT_EQ(words, c.words) << c.what;
        // The whole optional is missing when no line has words; a list of empty lists would fail
        // this.
        EXPECT_EQ(bool(record->words), !c.words.isEmpty()) << c.what << ": a record without word times has none";
        // Blanks between words stay inside the words, so joining them needs no separator. Only the
        // blanks at the two ends of the line are trimmed, which turns " Down" and " by " into
        // "Down" and " by".
        QString joined;
        for (const LyricWord& word : words)
            joined += word.text;
        // A line without word times still has its text, so joining no words would not give it
        // back.
        if (!words.isEmpty()) {
            EXPECT_EQ(joined, c.line) << c.what << ": the words joined are the line";
        }
        // Word times never reach the plain text.
        EXPECT_FALSE(LrcParser::hasWordTimes(*record->lyricsString)) << c.what;
    }

    // A line with several times repeats its words at each.
    const std::optional<Candidate> chorus = LrcParser::parse(u"[00:01.00][00:09.00]<00:01.00>la <00:01.30>di"_s);
    // The words are dereferenced below, so both the record and its words have to be there.
    ASSERT_TRUE(chorus && chorus->words);
    EXPECT_EQ(chorus->sync->mid(2, 2), (QList<float>{1, 9}));
    // The word at 1.30 is 0.3 after the line's first time. The copy at 9 seconds gets the same
    // distances, although its word times in the file lie near 1 second.
    EXPECT_EQ(chorus->words->at(2), (QList<LyricWord>{{0, u"la "_s}, {0.3f, u"di"_s}}));
    EXPECT_EQ(chorus->words->at(3), chorus->words->at(2));
    // The words cover the lead-in and closing entries too, so one index fits both lists.
    EXPECT_EQ(chorus->words->size(), chorus->lyricsArray->size());
}

// The translations are parallel to the lines, with an empty string for a line that has none.
struct TranslationCase {
    const char* what;
    QString text;
    QStringList lines; // between the lead-in and the sentinel entries
    QStringList translations; // one for each line; none at all: no translations
};

TEST(LrcParserTest, ASecondLineAtOneTimeIsTheTranslationOfTheFirst)
{
    // Lines belong together by equal time, wherever they stand in the file: A at 1.00 comes after
    // B in the text and still gets its translation. The first text that is not empty is the line,
    // and further different ones are joined with " / ". A repeated text or a blank adds nothing,
    // and a hundredth of a second is enough to make a separate line. For a line tagged 1.00 and
    // 5.00, a translation at 5.00 goes to the second copy only.
    const QList<TranslationCase> cases = {
        {"two lines with one time",
         u"[00:01.00]달빛이 밝다\n[00:01.00]The moon is bright\n[00:03.00]next"_s,
         {u"달빛이 밝다"_s, u"next"_s},
         {u"The moon is bright"_s, QString()}},
        {"apart in the file, together by time",
         u"[00:03.00]B\n[00:01.00]A\n[00:01.00]A translated"_s,
         {u"A"_s, u"B"_s},
         {u"A translated"_s, QString()}},
        {"several are joined",
         u"[00:01.00]A\n[00:01.00]a reading\n[00:01.00]A translated"_s,
         {u"A"_s},
         {u"a reading / A translated"_s}},
        {"a blank line at the time adds nothing, an empty first gives way",
         u"[00:01.00]\n[00:01.00]A\n[00:01.00]\n[00:02.00]B"_s,
         {u"A"_s, u"B"_s},
         {}},
        {"the same text twice is one line", u"[00:01.00]A\n[00:01.00]A"_s, {u"A"_s}, {}},
        {"a translation loses its word times",
         u"[00:01.00]<00:01.00>A <00:01.50>B\n[00:01.00]<00:01.00>a <00:01.50>b"_s,
         {u"A B"_s},
         {u"a b"_s}},
        {"one line with several times and its translation once",
         u"[00:01.00][00:05.00]la\n[00:05.00]la translated"_s,
         {u"la"_s, u"la"_s},
         {QString(), u"la translated"_s}},
        {"a time a hundredth apart is a line of its own", u"[00:01.00]A\n[00:01.01]B"_s, {u"A"_s, u"B"_s}, {}},
    };
    for (const TranslationCase& c : cases) {
        const std::optional<Candidate> record = LrcParser::parse(c.text);
        ASSERT_TRUE(record) << c.what;
        // Taking four off the size removes the two entries in front and the two behind.
        EXPECT_EQ(record->lyricsArray->mid(2, record->lyricsArray->size() - 4), c.lines) << c.what;
        EXPECT_EQ(record->sync->size(), record->lyricsArray->size()) << c.what;
        // Where no line has a translation the optional must be missing, not a list of empty
        // strings.
        ASSERT_EQ(bool(record->translations), !c.translations.isEmpty()) << c.what;
        if (record->translations) {
            // The translations have an entry for the lead-in and closing entries as well, so one
            // index serves both lists.
            EXPECT_EQ(record->translations->size(), record->lyricsArray->size()) << c.what;
            EXPECT_EQ(record->translations->mid(2, record->translations->size() - 4), c.translations) << c.what;
        }
    }
    // The plain text keeps a translation under its line, as written.
    EXPECT_EQ(LrcParser::parse(cases[0].text)->lyricsString, u" \n \n달빛이 밝다\nThe moon is bright\nnext\n \n "_s);
}

} // namespace
