// yolvi-cli publish, run as a user runs it, against a fake of the lyrics database.

#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/AudioFiles.h"
#include "support/CliRun.h"
#include "support/FakeLrclib.h"

using namespace Qt::StringLiterals;

namespace {

// Holds more than plain timed lines: the ti tag and the blank line have to disappear on
// publishing, while the last stamp has no text and still has to stay in the timed form.
const QByteArray timedLyrics = "[ti:ignored]\n[00:01.00]첫 줄\n[00:02.50]second line\n\n[00:04.00]\n";

// Gives each test its own folder, settings file and fake database. SetUp points the
// services/lrclib setting at the fake, so what the program publishes lands in lrclib, where the
// tests read it back.
class CliPublishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"services/lrclib"_s, lrclib.server.baseUrl());
        // The program is another process and reads the file, so the setting has to be on disk
        // before the first run.
        settings.sync();
    }

    CliRun run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runCliProgram(cliProgram(), arguments, config, input);
    }

    // Makes a tagged file of six seconds in the test's folder and returns its path. The values set
    // here come back in the output and in the publication; an empty artist makes a file that
    // publish refuses.
    QString audio(const QString& name, const QString& artist = u"별빛소녀"_s)
    {
        GeneratedAudio generated;
        generated.title = u"첫눈"_s;
        generated.artist = artist;
        generated.album = u"겨울"_s;
        generated.seconds = 6;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioFiles::make(path, generated));
        return path;
    }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that has to return one.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    QString config;
    FakeLrclib lrclib;
};

TEST_F(CliPublishTest, ShowsWhatIsSentAndPublishesWithYes)
{
    const QString song = audio(u"song.mp3"_s);
    const CliRun r = run({u"publish"_s, u"--yes"_s, song, file(u"mine.lrc"_s, timedLyrics)});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    for (const QString& shown : {u"제목: 첫눈"_s, u"아티스트: 별빛소녀"_s, u"앨범: 겨울"_s, u"길이: 0:06"_s,
                                 u"첫 줄\nsecond line\n"_s, u"[00:01.00]첫 줄\n[00:02.50]second line\n[00:04.00]"_s})
        EXPECT_TRUE(r.out.contains(shown)) << shown.toStdString() << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(u"LRCLIB 에 게시했습니다.\n"_s)) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(u"[y/N]"_s)) << "--yes asks nothing";
    // Progress goes to standard error, which leaves standard output to the lyrics shown and the
    // result.
    EXPECT_TRUE(r.err.contains(u"작업 증명을 찾는 중"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"작업 증명: 해시 "_s)) << r.err.toStdString();

    const QList<FakeLrclib::Publication> published = lrclib.published();
    ASSERT_EQ(published.size(), 1);
    const QJsonObject body = published.first().body;
    EXPECT_EQ(body.value(u"trackName"_s).toString(), u"첫눈"_s);
    EXPECT_EQ(body.value(u"artistName"_s).toString(), u"별빛소녀"_s);
    EXPECT_EQ(body.value(u"albumName"_s).toString(), u"겨울"_s);
    // Encoded audio need not last exactly six seconds, so the duration has 0.2 s of room.
    EXPECT_NEAR(body.value(u"duration"_s).toDouble(), 6, 0.2);
    EXPECT_EQ(body.value(u"syncedLyrics"_s).toString(), u"[00:01.00]첫 줄\n[00:02.50]second line\n[00:04.00]"_s);
    // The stamp without text becomes an empty last line here, which is why the plain text ends in
    // a line break.
    EXPECT_EQ(body.value(u"plainLyrics"_s).toString(), u"첫 줄\nsecond line\n"_s);
}

TEST_F(CliPublishTest, AsksFirstAndSendsNothingUnlessTheAnswerIsYes)
{
    const QString song = audio(u"song.mp3"_s);
    // Without an LRC named, the one beside the audio file.
    file(u"song.lrc"_s, timedLyrics);
    // A refusal, a bare Enter and an input that ends at once all count as no.
    for (const QByteArray& answer : {QByteArray("n\n"), QByteArray("\n"), QByteArray()}) {
        const CliRun r = run({u"publish"_s, song}, answer);
        EXPECT_EQ(r.code, 1) << answer.constData();
        EXPECT_TRUE(r.out.contains(u"[y/N]"_s)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(u"[00:02.50]second line"_s)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(u"게시하지 않았습니다."_s)) << r.err.toStdString();
    }
    EXPECT_TRUE(lrclib.server.requests().isEmpty()) << "nothing reaches the database before a yes";

    const CliRun yes = run({u"publish"_s, song}, "y\n");
    ASSERT_EQ(yes.code, 0) << yes.err.toStdString();
    EXPECT_EQ(lrclib.published().size(), 1);
    // One challenge for one publication: the refused runs did not even ask for a proof-of-work
    // task.
    EXPECT_EQ(lrclib.challengesHandedOut(), 1);
}

// Each refusal has to come before anything is shown or sent, so the tests look at the code, the
// reason, the empty output and the fake's request list, which must still be empty after the last
// run.
TEST_F(CliPublishTest, RefusesWithTheReasonAndSendsNothing)
{
    struct Case {
        const char* what;
        QString song;
        QByteArray lrc;
        QString reason;
    };
    const QList<Case> cases = {
        {"a line without a time", audio(u"a.mp3"_s), "[00:01.00]one\nforgotten\n",
         u"시간이 없는 가사 줄이 있습니다: \"forgotten\""_s},
        {"word times", audio(u"b.mp3"_s), "[00:01.00]<00:01.00>one <00:01.50>two\n", u"가사에 단어별 시간 태그"_s},
        {"plain lyrics", audio(u"c.mp3"_s), "just words\n", u"시간이 없는 가사 줄이 있습니다"_s},
        {"no artist", audio(u"d.mp3"_s, QString()), timedLyrics, u"아티스트가 없습니다."_s},
    };
    for (const Case& c : cases) {
        // x.lrc is written again for each case; WriteOnly truncates, so nothing of the case before
        // remains. The --yes takes the question out of the way, so only the check itself can stop
        // the run.
        const CliRun r = run({u"publish"_s, u"--yes"_s, c.song, file(u"x.lrc"_s, c.lrc)});
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_TRUE(r.err.contains(u"LRCLIB 에 게시할 수 없습니다: "_s + c.reason))
            << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.what;
    }
    const QString song = audio(u"e.mp3"_s);
    // e.mp3 has no e.lrc beside it, and the x.lrc in the same folder does not count, as its name
    // differs.
    const CliRun none = run({u"publish"_s, u"--yes"_s, song});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(u"게시할 싱크 가사가 없습니다"_s)) << none.err.toStdString();
    // The byte E9 is a letter in Latin-1 but the start of an unfinished sequence in UTF-8, so the
    // file cannot be decoded.
    const CliRun notUtf8 = run({u"publish"_s, u"--yes"_s, song, file(u"latin1.lrc"_s, "[00:01.00]caf\xE9\n")});
    EXPECT_EQ(notUtf8.code, 1);
    EXPECT_TRUE(notUtf8.err.contains(u"LRC 파일을 읽을 수 없습니다"_s)) << notUtf8.err.toStdString();
    EXPECT_TRUE(lrclib.server.requests().isEmpty());
}

TEST_F(CliPublishTest, SaysWhatTheDatabaseAnsweredAndHowToUseTheCommand)
{
    // The body of a failed answer is read as well: its message is shown first and its name in
    // parentheses, which tells the user more than the status 400 would.
    FakeHttpAnswer refusal;
    refusal.status = 400;
    refusal.contentType = "application/json";
    refusal.body = R"({"code":400,"name":"DuplicateLyrics","message":"These lyrics were published already"})";
    lrclib.setPublishFault(refusal);
    const CliRun r = run({u"publish"_s, u"--yes"_s, audio(u"song.mp3"_s), file(u"mine.lrc"_s, timedLyrics)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(u"yolvi-cli: LRCLIB 에 게시할 수 없습니다: LRCLIB: These lyrics were published already "
                               "(DuplicateLyrics)"_s))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(u"게시했습니다"_s));

    const CliRun help = run({u"publish"_s, u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(u"사용법: yolvi-cli publish"_s)) << help.out.toStdString();
    EXPECT_TRUE(run({u"--help"_s}).out.contains(u"publish FILE [LRC]"_s));
    // No file, an unknown option and one file too many are usage errors with code 2, unlike the
    // missing file below, whose command line is well formed and gives 1.
    for (const QStringList& words : QList<QStringList>{
             {u"publish"_s}, {u"publish"_s, u"--now"_s, u"a.mp3"_s}, {u"publish"_s, u"a"_s, u"b"_s, u"c"_s}}) {
        const CliRun usage = run(words);
        EXPECT_EQ(usage.code, 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(usage.err.contains(u"yolvi-cli publish --help"_s)) << usage.err.toStdString();
    }
    const CliRun missing = run({u"publish"_s, dir.filePath(u"missing.mp3"_s)});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(u"파일을 열 수 없습니다"_s));
}

} // namespace
