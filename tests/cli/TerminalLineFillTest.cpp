// `yolvi-cli now --follow` in a terminal: the line being sung fills word by word in place. The
// real program writes into a pseudo-terminal of the test, following a fake player whose track
// has enhanced LRC beside it.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/AudioFiles.h"
#include "support/CliRun.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/PseudoTerminal.h"

using namespace Qt::StringLiterals;

namespace {

// One drawing of the line in place: the cursor up over `up` rows, the sung part in `style`, the
// rest, the cursor back down `down` rows.
struct Drawing {
    int up = 0;
    QString style, sung, rest;
    int down = 0;
};

const QRegularExpression drawingPattern(
    u"\x1b\\[\\?25l\x1b\\[(\\d+)A\r> (\x1b\\[[0-9;]*m)(.*?)\x1b\\[0m(.*?)\x1b\\[(\\d+)B\r\x1b\\[\\?25h"_s);

QList<Drawing> drawingsIn(const QString& output)
{
    QList<Drawing> drawings;
    for (const QRegularExpressionMatch& m : drawingPattern.globalMatch(output))
        drawings.append({m.captured(1).toInt(), m.captured(2), m.captured(3), m.captured(4), m.captured(5).toInt()});
    return drawings;
}

class TerminalLineFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
        QSettings settings(config, QSettings::IniFormat);
        for (const QString& key : {u"alsong"_s, u"gom"_s, u"lrclib"_s})
            settings.setValue(u"services/"_s + key, server.baseUrl());
        settings.setValue(u"player"_s, playerName);
        settings.setValue(u"lyricsCache/maxEntries"_s, 0);
        settings.sync();
        GeneratedAudio generated;
        generated.title = u"달빛"_s;
        generated.artist = u"별빛소녀"_s;
        generated.seconds = 10;
        const QString song = dir.filePath(u"song.mp3"_s);
        ASSERT_TRUE(AudioFiles::make(song, generated));
        // Three timed words, the end of the last one, the line's translation, a line without words.
        QFile lrc(dir.filePath(u"song.lrc"_s));
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        lrc.write(u"[00:03.00]<00:03.00>달빛이 <00:03.60>같이 <00:04.20>걸어요<00:05.00>\n"
                  "[00:03.00]Moonlight walks with us\n"
                  "[00:06.00]다음 줄\n"_s.toUtf8());
        lrc.close();
        FakeMprisTrack track;
        track.url = QUrl::fromLocalFile(song).toString();
        track.title = generated.title;
        track.artist = generated.artist;
        player.setTrack(track);
        // Early enough that the title card is over before the line starts.
        player.setPositionSeconds(1.0);
        player.setPlaybackStatus(u"Playing"_s);
    }

    void set(const QString& key, const QString& value)
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Starts `yolvi-cli now --follow` with the arguments after them, its standard output into
    // the terminal (or a pipe when none), with the variables given (an empty value unsets one).
    void start(QProcess& process, PseudoTerminal* terminal, const QStringList& arguments,
               const QList<std::pair<QString, QString>>& variables)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"YOLVI_CONFIG"_s, config);
        for (const QString& name : {u"TERM"_s, u"COLORTERM"_s, u"NO_COLOR"_s})
            env.remove(name);
        for (const auto& [name, value] : variables) {
            if (!value.isEmpty())
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        if (terminal)
            process.setStandardOutputFile(terminal->path());
        process.start(cliProgram(), QStringList{u"now"_s, u"--follow"_s} + arguments);
    }

    QTemporaryDir dir;
    QString config;
    FakeHttpServer server;
    const QString playerName = u"yolvifilltest%1"_s.arg(QCoreApplication::applicationPid());
    FakeMprisPlayer player{playerName};
};

const QString sungLine = u"달빛이 같이 걸어요"_s;
// The line's block: the line before (none), the line, its translation indented, the line after.
const QString lineBlock = u"\n \n> 달빛이 같이 걸어요\n  Moonlight walks with us\n다음 줄\n"_s;

TEST_F(TerminalLineFillTest, TheLineBeingSungFillsInPlaceWordByWord)
{
    struct Case {
        const char* name;
        int columns;
        QString colourTerm, noColor, sungColour;
        QString style;
        // The rows up from under the block to the line's first row, and back from its last.
        int up, down;
    };
    const Case cases[] = {
        // One row each: the line, its translation, the line after.
        {"24-bit colour from the setting", 80, u"truecolor"_s, {}, u"#ff0000"_s, u"\x1b[1;38;2;255;0;0m"_s, 3, 3},
        // 12 columns: the line takes two rows (its Hangul two columns each), the translation three.
        {"a narrow terminal, 256 colours", 12, {}, {}, {}, u"\x1b[1;38;5;221m"_s, 6, 5},
        {"NO_COLOR: bold alone", 80, u"truecolor"_s, u"1"_s, {}, u"\x1b[1m"_s, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(u"sungColor"_s, c.sungColour);
        player.setPositionSeconds(1.0);
        PseudoTerminal terminal(c.columns, 40);
        ASSERT_TRUE(terminal.isValid());
        QProcess process;
        start(process, &terminal, {},
              {{u"TERM"_s, u"xterm-256color"_s}, {u"COLORTERM"_s, c.colourTerm}, {u"NO_COLOR"_s, c.noColor}});
        ASSERT_TRUE(process.waitForStarted(10000));
        const QString output = terminal.readUntil(u"\n> 다음 줄\n"_s);
        process.kill();
        process.waitForFinished(5000);

        // The block as it is printed anywhere, then the line drawn again in place.
        const qsizetype block = output.indexOf(lineBlock);
        ASSERT_GE(block, 0) << output.toStdString();
        const qsizetype next = output.indexOf(u"\n> 다음 줄\n"_s);
        ASSERT_GT(next, block) << output.toStdString();
        const QList<Drawing> drawings = drawingsIn(output.mid(block, next - block));
        ASSERT_GE(drawings.size(), 3) << output.toStdString();
        bool withinAWord = false;
        QString before;
        for (const Drawing& d : drawings) {
            EXPECT_EQ(d.up, c.up);
            EXPECT_EQ(d.down, c.down);
            EXPECT_EQ(d.style, c.style);
            EXPECT_EQ(d.sung + d.rest, sungLine);
            // The sung part only grows while the player plays on.
            EXPECT_TRUE(d.sung.startsWith(before)) << d.sung.toStdString() << " after " << before.toStdString();
            EXPECT_GT(d.sung.size(), before.size());
            before = d.sung;
            if (!d.sung.isEmpty() && !d.sung.endsWith(u' ') && d.sung != sungLine)
                withinAWord = true;
        }
        EXPECT_TRUE(withinAWord) << "characters lit within a word";
        EXPECT_EQ(drawings.last().sung, sungLine) << "sung whole by its end";
        // Nothing else of the terminal's: no escape outside the drawings, none after the line.
        QString rest = output;
        rest.remove(drawingPattern);
        EXPECT_FALSE(rest.contains(u'\x1b')) << rest.toStdString();
    }
}

TEST_F(TerminalLineFillTest, NoEscapesOutsideATerminalOrForAStatusBar)
{
    struct Case {
        const char* name;
        bool terminal;
        QStringList arguments;
        QString wanted;
    };
    const Case cases[] = {
        {"a pipe", false, {}, u"\n> 다음 줄\n"_s},
        {"plain text in a terminal", true, {u"--format"_s, u"plain"_s}, u"다음 줄\n"_s},
        {"a terminal without escapes (TERM=dumb)", true, {}, u"\n> 다음 줄\n"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.setPositionSeconds(1.0);
        PseudoTerminal terminal(80, 40);
        ASSERT_TRUE(terminal.isValid());
        QProcess process;
        const QString term = c.arguments.isEmpty() && c.terminal ? u"dumb"_s : u"xterm-256color"_s;
        start(process, c.terminal ? &terminal : nullptr, c.arguments, {{u"TERM"_s, term}});
        ASSERT_TRUE(process.waitForStarted(10000));
        QString output;
        if (c.terminal) {
            output = terminal.readUntil(c.wanted);
        } else {
            for (int waited = 0; waited < 30000 && !output.contains(c.wanted); waited += 100) {
                process.waitForReadyRead(100);
                output += QString::fromUtf8(process.readAllStandardOutput());
            }
        }
        process.kill();
        process.waitForFinished(5000);
        EXPECT_TRUE(output.contains(c.wanted)) << output.toStdString();
        EXPECT_TRUE(output.contains(sungLine)) << output.toStdString();
        EXPECT_FALSE(output.contains(u'\x1b')) << output.toStdString();
    }
}

} // namespace
