// yolvi-cli romanize, run as a script would run it.

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRun.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the romanize command with given arguments and standard input, then checks its exit code and
// output: 0 with a reading, 1 when the input gives none, 2 for a usage error. GoogleTest builds a
// fresh fixture for each test, so a setting stored in one test's config cannot reach another.
class RomanizeCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no command runs with a
        // config path in a missing directory.
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
    }

    CliRun run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runCliProgram(cliProgram(), QStringList{u"romanize"_s} + arguments, config, input);
    }

    QTemporaryDir dir;
    QString config;
};

TEST_F(RomanizeCommandTest, PrintsTheReadingOfTheText)
{
    // Separate words are joined by one space, and "--" ends the options, so "--사랑" is read as
    // text. The language option decides shared characters: 東京 gives toukyou for ja but dōng jīng
    // for zh.
    const QList<QPair<QStringList, QString>> cases = {
        {{u"달빛이 같이"_s}, u"dalbichi gachi\n"_s},
        {{u"I love 너"_s}, u"I love neo\n"_s},
        {{u"今日は晴れ"_s}, u"kyou wa hare\n"_s},
        {{u"我爱你"_s}, u"wǒ ài nǐ\n"_s},
        {{u"--language"_s, u"ja"_s, u"東京"_s}, u"toukyou\n"_s},
        {{u"--language=zh"_s, u"東京"_s}, u"dōng jīng\n"_s},
        {{u"Привет,"_s, u"мир"_s}, u"Privet, mir\n"_s},
        {{u"--"_s, u"--사랑"_s}, u"--sarang\n"_s},
    };
    for (const auto& [words, reading] : cases) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 0) << words.join(u' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, reading) << words.join(u' ').toStdString();
    }
}

TEST_F(RomanizeCommandTest, ReadsLyricsFromStandardInputLineByLine)
{
    // The header makes the line of kanji alone Japanese; lines with nothing to romanize are
    // printed as they are, so that the reading lines up with the lyrics.
    const CliRun r = run({}, "\xEF\xBB\xBF[la:ja]\r\n[00:01.00]東京\nLa la la\n[00:03.00]さくら\n");
    // The expected output has neither the byte order mark nor the carriage return of the input.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"[la:ja]\n[00:01.00]toukyou\nLa la la\n[00:03.00]sakura\n"_s);

    const CliRun dash = run({u"-"_s}, "사랑");
    EXPECT_EQ(dash.code, 0);
    EXPECT_EQ(dash.out, u"sarang\n"_s);
}

TEST_F(RomanizeCommandTest, TheSettingGivesTheLanguageOfLyricsThatSayNothing)
{
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue(u"romanizationLanguage"_s, u"ja"_s);
    // Settings is still alive during the runs below, so its destructor has not yet written the
    // file; sync() does.
    settings.sync();
    EXPECT_EQ(run({u"東京"_s}).out, u"toukyou\n"_s);
    // The option wins over the stored ja.
    EXPECT_EQ(run({u"--language"_s, u"zh"_s, u"東京"_s}).out, u"dōng jīng\n"_s);
}

TEST_F(RomanizeCommandTest, NothingToRomanizeAndUsageErrors)
{
    for (const QStringList& words : {QStringList{u"Hello, world"_s}, QStringList{u"--language"_s, u"ko"_s, u"愛"_s}}) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 1) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    // The bytes FF and FE never occur in valid UTF-8.
    const CliRun notUtf8 = run({}, "\xFF\xFE");
    EXPECT_EQ(notUtf8.code, 1);
    EXPECT_TRUE(notUtf8.out.isEmpty());

    // An unsupported language, an unknown option, and an option without its value.
    for (const QStringList& words : {QStringList{u"--language"_s, u"fr"_s, u"x"_s}, QStringList{u"--loud"_s, u"x"_s},
                                     QStringList{u"--language"_s}}) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }

    const CliRun help = run({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(u"yolvi-cli romanize"_s));
    // Bypasses run(), which would put romanize before --help.
    EXPECT_TRUE(runCliProgram(cliProgram(), {u"--help"_s}, config).out.contains(u"romanize"_s));
}

} // namespace
