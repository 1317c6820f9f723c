#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/LrcParser.h"
#include "core/TimedLyrics.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

struct LrcCase {
    const char* what;
    QString text;
    std::optional<QList<float>> sync;  // none: no record
    QStringList lines;                 // between the lead-in and the sentinel entries
};

TEST(LrcParserTest, ReadsEveryFormIntoTheServicesRecord)
{
    const QList<LrcCase> cases = {
        {"hundredths", u"[00:05.00]A\n[00:07.50]B"_s, QList<float>{5, 7.5f}, {u"A"_s, u"B"_s}},
        {"whole seconds and milliseconds", u"[01:02]A\n[00:03.250]B\n[00:04.5]C"_s, QList<float>{3.25f, 4.5f, 62},
         {u"B"_s, u"C"_s, u"A"_s}},
        {"several time tags on one line", u"[00:01.00][00:09.00] Chorus\n[00:05.00]Verse"_s, QList<float>{1, 5, 9},
         {u"Chorus"_s, u"Verse"_s, u"Chorus"_s}},
        {"lines out of order are sorted, equal times keep the file's order",
         u"[00:09.00]C\n[00:02.00]A\n[00:02.00]A translated"_s, QList<float>{2, 2, 9},
         {u"A"_s, u"A translated"_s, u"C"_s}},
        {"headers give title, artist and album and are not lines",
         u"[ti:Afterglow]\n[ar:The Marlows]\n[al:Hush!]\n[by:someone]\n[length:03:12]\n[00:01.00]x"_s,
         QList<float>{1}, {u"x"_s}},
        {"a positive offset shows the lines earlier", u"[offset:+500]\n[00:02.00]A\n[00:00.20]B"_s,
         QList<float>{0, 1.5f}, {u"B"_s, u"A"_s}},
        {"a negative offset later", u"[offset:-250]\n[00:02.00]A"_s, QList<float>{2.25f}, {u"A"_s}},
        {"blank lines, CR LF and spaces around", u"\r\n  [00:01.00]  a  \r\n\r\n[00:02.00]b\r"_s,
         QList<float>{1, 2}, {u"a"_s, u"b"_s}},
        {"a byte-order mark", u"\uFEFF[00:01.00]a"_s, QList<float>{1}, {u"a"_s}},
        {"a time tag alone is an empty line", u"[00:01.00]a\n[00:03.00]"_s, QList<float>{1, 3}, {u"a"_s, QString()}},
        {"word times of the enhanced form are dropped", u"[00:01.00]<00:01.00>Hel <00:01.40>lo"_s,
         QList<float>{1}, {u"Hel lo"_s}},
        {"a \"<\" that opens no word time stays in the text", u"[00:01.00]a < b <<00:01.50>c <1:2> d<"_s,
         QList<float>{1}, {u"a < b <c <1:2> d<"_s}},
        {"malformed lines are skipped",
         u"plain text\n[00:1.00]one digit\n[00:61.00]seconds\n[00:01.0000]four\n[aa:bb.cc]letters\n"
         "[00:01.00 open\n[00:04.00]kept"_s,
         QList<float>{4}, {u"kept"_s}},
        {"brackets later in the text stay", u"[00:01.00][Chorus] la"_s, QList<float>{1}, {u"[Chorus] la"_s}},
        {"an empty text", QString(), std::nullopt, {}},
        {"headers only", u"[ti:t]\n[ar:a]\n"_s, std::nullopt, {}},
        {"plain lyrics", u"first line\n[Chorus]\nsecond line"_s, std::nullopt, {}},
    };
    const float sentinel = TimedLyrics::sentinelTime();
    for (const LrcCase& c : cases) {
        const std::optional<Candidate> record = LrcParser::parse(c.text);
        ASSERT_EQ(bool(record), bool(c.sync)) << c.what;
        if (!record)
            continue;
        EXPECT_EQ(record->sync, (QList<float>{-1, -1} + *c.sync + QList<float>{sentinel, sentinel})) << c.what;
        EXPECT_EQ(record->lyricsArray, QStringList({u" "_s, u" "_s}) + c.lines + QStringList({u" "_s, u" "_s}))
            << c.what;
        EXPECT_EQ(record->lyricsString, record->lyricsArray->join(u'\n')) << c.what;
        EXPECT_EQ(record->accuracy, 1000) << c.what;
    }

    const std::optional<Candidate> tagged = LrcParser::parse(cases[4].text);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->name, u"Afterglow"_s);
    EXPECT_EQ(tagged->artist, u"The Marlows"_s);
    EXPECT_EQ(tagged->album, u"Hush!"_s);
    EXPECT_FALSE(LrcParser::parse(cases[0].text)->name);
}

TEST(LrcParserTest, RefusesTextThatIsNotUtf8WithALogLine)
{
    QStringList log;
    SystemLog::setSink([&log](const QString& line) { log << line; });
    // "가사" in code page 949.
    const QByteArray legacy = QByteArray("[00:01.00]") + QByteArray("\xB0\xA1\xBB\xE7");
    EXPECT_FALSE(LrcParser::parseBytes(legacy, u"/music/song.lrc"_s));
    const std::optional<Candidate> utf8 = LrcParser::parseBytes("\xEF\xBB\xBF[00:01.00]\xEA\xB0\x80\xEC\x82\xAC", u"x"_s);
    SystemLog::setSink({});

    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(u"/music/song.lrc"_s)) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(u"not UTF-8"_s)) << log[0].toStdString();
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->lyricsArray->at(2), u"가사"_s);
}

TEST(LrcParserTest, FindsTheSidecarInAnyCaseOfTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto touch = [&dir](const QString& name, const QByteArray& bytes = "[00:01.00]x") {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    touch(u"one.mp3"_s);
    touch(u"one.lrc"_s);
    touch(u"two.flac"_s);
    touch(u"two.LrC"_s);
    touch(u"three.live.ogg"_s);
    touch(u"three.live.LRC"_s);
    touch(u"four.mp3"_s);
    touch(u"Four.lrc"_s);
    touch(u"five.mp3"_s);
    QDir(dir.path()).mkdir(u"five.lrc"_s);

    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"one.mp3"_s)), dir.filePath(u"one.lrc"_s));
    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"two.flac"_s)), dir.filePath(u"two.LrC"_s));
    EXPECT_EQ(LrcParser::sidecarFor(dir.filePath(u"three.live.ogg"_s)), dir.filePath(u"three.live.LRC"_s));
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"four.mp3"_s))) << "the name itself must match exactly";
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"five.mp3"_s))) << "a folder is no file";
    EXPECT_FALSE(LrcParser::sidecarFor(dir.filePath(u"six.mp3"_s)));

    const std::optional<Candidate> read = LrcParser::parseFile(dir.filePath(u"two.LrC"_s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lyricsArray->at(2), u"x"_s);
    touch(u"big.lrc"_s, QByteArray(TimedLyrics::maxBytes + 1, '\n'));
    EXPECT_FALSE(LrcParser::parseFile(dir.filePath(u"big.lrc"_s)));
    EXPECT_FALSE(LrcParser::parseFile(dir.filePath(u"missing.lrc"_s)));
}

struct RawLinesCase {
    const char* what;
    QString text;
    QList<LyricLine> lines;
};

TEST(LrcParserTest, ReadsTheLinesAsWrittenForACheckBeforePublishing)
{
    const QList<RawLinesCase> cases = {
        {"headers and blank lines are left out, a blank timed line stays",
         u"[ti:Afterglow]\n[length:03:20]\n[by:me]\n\n[00:01.00]one\n[00:02.50]\n"_s,
         {{1.0, u"one"_s}, {2.5, QString()}}},
        {"a line without a time keeps its text and its place",
         u"[00:01.00]one\nstray words\n[00:03.00]three"_s,
         {{1.0, u"one"_s}, {std::nullopt, u"stray words"_s}, {3.0, u"three"_s}}},
        {"an untimed line before every timed one comes first",
         u"intro\n[00:01.00]one"_s, {{std::nullopt, u"intro"_s}, {1.0, u"one"_s}}},
        {"a broken tag is text without a time", u"[0:1]one"_s, {{std::nullopt, u"[0:1]one"_s}}},
        {"several tags give a line each, in time order",
         u"[00:01.00][00:05.00]chorus\n[00:03.00]verse"_s,
         {{1.0, u"chorus"_s}, {3.0, u"verse"_s}, {5.0, u"chorus"_s}}},
        {"word times are kept", u"[00:01.00]<00:01.00>one <00:01.50>two"_s,
         {{1.0, u"<00:01.00>one <00:01.50>two"_s}}},
        {"the offset moves every time, never below zero", u"[offset:+1500]\n[00:01.00]a\n[00:04.00]b"_s,
         {{0.0, u"a"_s}, {2.5, u"b"_s}}},
    };
    for (const RawLinesCase& c : cases)
        EXPECT_EQ(LrcParser::readLines(c.text), c.lines) << c.what;
}

TEST(LrcParserTest, TellsWordTimesFromOtherAngleBrackets)
{
    EXPECT_TRUE(LrcParser::hasWordTimes(u"<00:01.00>one"_s));
    EXPECT_TRUE(LrcParser::hasWordTimes(u"one <01:02.345>two"_s));
    EXPECT_TRUE(LrcParser::hasWordTimes(u"one <1:02>"_s));
    EXPECT_FALSE(LrcParser::hasWordTimes(u"1 < 2 > 0"_s));
    EXPECT_FALSE(LrcParser::hasWordTimes(u"<b>bold</b>"_s));
    EXPECT_FALSE(LrcParser::hasWordTimes(u"plain"_s));
}

}  // namespace
