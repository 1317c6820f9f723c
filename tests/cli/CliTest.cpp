// Runs the built yolvi-cli as a user would, against local fake services and generated files.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <thread>

#include "core/AudioFileTags.h"
#include "core/Fingerprint.h"
#include "core/Song.h"
#include "support/AudioFiles.h"
#include "support/CliRun.h"
#include "support/FakeHttpServer.h"
#include "support/FakeMprisPlayer.h"
#include "support/RefusedSettingsPaths.h"
#include "support/PrivateBus.h"

using namespace Qt::StringLiterals;

namespace {

// The paths the fake was asked for, sorted: the services are asked at once, so their requests
// come in any order.
QList<QByteArray> sortedPathsAsked(const FakeHttpServer& server)
{
    QList<QByteArray> paths;
    for (const FakeHttpRequest& request : server.requests())
        paths.append(request.path);
    // Duplicates stay in the list, so a path asked twice appears twice in a comparison, as
    // /api/search does.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Gives each test a private folder, settings file, fake web server and player name. SetUp points
// the service addresses at the fake; the helpers make audio files, prepare answers and run the
// program. The tests then compare the exit code, both output streams, the files and the requests
// the fake recorded.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
        // Every service points at the fake, which answers 404 unless a test says otherwise.
        QSettings settings(config, QSettings::IniFormat);
        for (const QString& key : {u"alsong"_s, u"gom"_s, u"naverSearch"_s, u"naverMusic"_s, u"gasazip"_s,
                                   u"lyricwiki"_s, u"utamap"_s, u"bugsSearch"_s, u"bugsMusic"_s, u"bugsImage"_s,
                                   u"coverholic"_s, u"maniadbApi"_s, u"maniadbImage"_s, u"lrclib"_s})
            settings.setValue(u"services/"_s + key, server.baseUrl());
        // Names the one player to follow, so that others on the shared bus, such as those of tests
        // running beside this one, are not picked up.
        settings.setValue(u"player"_s, playerName);
        // Each lookup asks the services; what the cache changes is tested on its own.
        settings.setValue(u"lyricsCache/maxEntries"_s, 0);
        // The program is a separate process and reads the file, so the values must be on disk
        // before the first run.
        settings.sync();
    }

    // launcher: a command that runs yolvi-cli with the arguments appended to it (setpriv, unshare).
    CliRun run(const QStringList& arguments, const QByteArray& input = {}, const QStringList& launcher = {})
    {
        // The launcher's first word becomes the program and its other words go in front of
        // yolvi-cli: the launcher env, LANGUAGE=en with the argument now runs env LANGUAGE=en
        // yolvi-cli now.
        if (launcher.isEmpty())
            return runProgram(cliProgram(), arguments, input);
        return runProgram(launcher.first(), launcher.mid(1) + QStringList{cliProgram()} + arguments, input);
    }

    CliRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input)
    {
        return runCliProgram(program, arguments, config, input);
    }

    // Runs yolvi-cli through the shell so that arguments can hold bytes that are not UTF-8
    // (QProcess would encode them); the script sees the program as $0 and the folder as $1.
    CliRun runScript(const QString& script, const QByteArray& input = {})
    {
        // With bash -c the words after the script become $0, $1 and so on, so the two paths get in
        // without being quoted into the script's text.
        return runProgram(u"/bin/bash"_s, {u"-c"_s, script, cliProgram(), dir.path()}, input);
    }

    // Makes a tagged file in the test's folder and returns its path. The default title, artist and
    // album are those of the answer alsongAnswers prepares, so a lookup for a default file takes
    // that answer as its own.
    QString mp3(const QString& name, const QString& title = u"첫눈"_s, const QString& artist = u"별빛소녀"_s)
    {
        GeneratedAudio generated;
        generated.title = title;
        generated.artist = artist;
        generated.album = u"겨울"_s;
        // Long enough that the first half of the file holds the 163840 fingerprinted bytes.
        generated.seconds = 45;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioFiles::make(path, generated));
        return path;
    }

    // The Alsong fake answers two timed lines for any request.
    void alsongAnswers()
    {
        // In the answer the ampersand and the br tag between the two lines are escaped. Read
        // correctly it gives 하나 & 둘 at 5 s and 셋 at 67.5 s, the values that the tests of synced,
        // search and now compare with.
        FakeHttpAnswer answer;
        answer.contentType = "application/soap+xml; charset=utf-8";
        answer.body =
            QStringLiteral("<?xml version=\"1.0\"?><soap:Envelope><soap:Body><GetLyric5Response><GetLyric5Result>"
                           "<strStatusID>1</strStatusID><strTitle>첫눈</strTitle><strArtist>별빛소녀</strArtist>"
                           "<strAlbum>겨울</strAlbum><strLyric>[00:05.00]하나 &amp; 둘&lt;br&gt;[01:07.50]셋</strLyric>"
                           "</GetLyric5Result></GetLyric5Response></soap:Body></soap:Envelope>")
                .toUtf8();
        server.on("POST", "/alsongwebservice/service1.asmx", answer);
    }

    // The song "첫눈" (by 별빛소녀 unless withArtist is false), whose timed lines the fake Alsong
    // gives, as the track of the fake player at `seconds`, "Playing" or "Paused".
    FakeMprisPlayer& followedSong(const QString& status, double seconds, bool withArtist = true)
    {
        // The file's own tag names the artist in either case; withArtist decides only what the
        // player reports.
        songPath = mp3(u"song.mp3"_s);
        alsongAnswers();
        // Owned by the fixture, so the player stays on the bus until the test object is destroyed,
        // after the test has finished with its follower.
        followed = std::make_unique<FakeMprisPlayer>(playerName);
        FakeMprisTrack track;
        track.url = QUrl::fromLocalFile(songPath).toString();
        track.title = u"첫눈"_s;
        if (withArtist)
            track.artist = u"별빛소녀"_s;
        followed->setTrack(track);
        followed->setPlaybackStatus(status);
        followed->setPositionSeconds(seconds);
        return *followed;
    }

    // The setting "language" ("en"); empty: the desktop's, which the tests make Korean.
    void inLanguage(const QString& language)
    {
        // An empty language removes the key instead of storing an empty value, so the program
        // finds no setting at all and goes by the environment.
        QSettings settings(config, QSettings::IniFormat);
        if (language.isEmpty())
            settings.remove(u"language"_s);
        else
            settings.setValue(u"language"_s, language);
        settings.sync();
    }

    // Reads the standard output of `yolvi-cli now --follow` until it holds the text (30 s at most).
    static QString readUntil(QProcess& process, const QString& wanted)
    {
        QString output;
        // Output arrives in pieces, so all of the text so far is searched after each wait of 100
        // ms. When the time is up the function returns what there is, and the caller's own
        // expectation fails with that text in its message.
        for (int waited = 0; waited < 30000 && !output.contains(wanted); waited += 100) {
            process.waitForReadyRead(100);
            output += QString::fromUtf8(process.readAllStandardOutput());
        }
        return output;
    }

    QTemporaryDir dir;
    QString config;
    // Test processes run side by side on one bus: each fake player needs a name of its own.
    const QString playerName = u"yolviclitest%1"_s.arg(QCoreApplication::applicationPid());
    FakeHttpServer server;
    QString songPath;
    std::unique_ptr<FakeMprisPlayer> followed;
};

// Calls that only print or only fail. Help and version exit with 0 and use standard output, while
// a wrong call exits with 2 and uses standard error, so a script can tell them apart by the code
// or by the stream.
TEST_F(CliTest, HelpVersionAndUsageErrors)
{
    const CliRun help = run({u"--help"_s});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(u"fingerprint"_s));
    const CliRun version = run({u"--version"_s});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.out.startsWith(u"yolvi-cli "_s));

    for (const QString& command : {u"fingerprint"_s, u"normalize"_s, u"match"_s, u"synced"_s, u"search"_s,
                                   u"write-lyrics"_s, u"write-artwork"_s, u"now"_s}) {
        const CliRun commandHelp = run({command, u"--help"_s});
        EXPECT_EQ(commandHelp.code, 0) << command.toStdString();
        EXPECT_TRUE(commandHelp.out.contains(command)) << command.toStdString();
    }

    // No command, an unknown one, missing arguments, values that are refused and options that
    // exclude each other. The audio files named here do not exist, so a code of 2 rather than 1
    // shows that the words are checked before any file is opened.
    const QList<QStringList> bad = {
        {},
        {u"frobnicate"_s},
        {u"fingerprint"_s},
        {u"fingerprint"_s, u"--bytes"_s, u"zero"_s, u"a.mp3"_s},
        {u"normalize"_s, u"text"_s},
        {u"normalize"_s, u"--options"_s, u"99"_s, u"text"_s},
        {u"match"_s, u"--title"_s, u"a"_s, u"--artist"_s, u"b"_s, u"--candidate-artist"_s, u"c"_s},
        {u"synced"_s, u"a.mp3"_s, u"--lrc"_s, u"--json"_s},
        {u"search"_s, u"poems"_s, u"a.mp3"_s},
        {u"write-artwork"_s, u"a.mp3"_s},
        {u"now"_s, u"--sideways"_s},
    };
    for (const QStringList& words : bad) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 2) << words.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << words.join(u' ').toStdString();
    }
}

// Checks how the words of a command line are told apart: help wins over the rest of the line, a
// double dash ends the options, and a value that begins with dashes needs the equals form. The
// audio file is real, so a help call that wrote to it after all would be noticed.
TEST_F(CliTest, HelpAnywhereAndOptionsThatEnd)
{
    const QString path = mp3(u"song.mp3"_s);
    // The lambda is called at once and closes the file again before any run. If the file could not
    // be read, before would be empty and the comparison below would fail.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Help wherever it stands, also after "--" or where a value is due: the help and nothing else.
    const QList<QPair<QStringList, QString>> helps = {
        {{u"match"_s, u"--title"_s, u"--help"_s}, u"yolvi-cli match"_s},
        {{u"write-lyrics"_s, path, u"--"_s, u"--help"_s}, u"yolvi-cli write-lyrics"_s},
        {{u"write-lyrics"_s, u"--clear"_s, path, u"-h"_s}, u"yolvi-cli write-lyrics"_s},
        {{u"fingerprint"_s, u"--bytes"_s, u"-h"_s, path}, u"yolvi-cli fingerprint"_s},
        {{u"frobnicate"_s, u"--help"_s}, u"yolvi-cli <명령>"_s},
        {{u"--version"_s, u"-h"_s}, u"yolvi-cli <명령>"_s},
    };
    // Two of these calls would change the real file, one of them with --clear; the unchanged bytes
    // confirm afterwards that the help came first.
    for (const auto& [words, expected] : helps) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 0) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.startsWith(u"사용법: "_s + expected))
            << words.join(u' ').toStdString() << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // "--" ends the options; "--name=value" carries a value that starts with dashes.
    EXPECT_EQ(run({u"normalize"_s, u"--options"_s, u"8"_s, u"--"_s, u"--x"_s}).out, u"--x\n"_s);
    // The word after --candidate-name begins with dashes and counts as the next option, not as the
    // value; the call after this one passes the same name in the equals form.
    const CliRun dashed = run({u"match"_s, u"--title=--Afterglow"_s, u"--artist"_s, u"The Marlows"_s,
                               u"--candidate-name"_s, u"--Afterglow"_s, u"--candidate-artist"_s, u"Marlows"_s});
    EXPECT_EQ(dashed.code, 2) << "a value may not be an option word";
    const CliRun inlineValue = run({u"match"_s, u"--title=--Afterglow"_s, u"--artist"_s, u"The Marlows"_s,
                                    u"--candidate-name=--Afterglow"_s, u"--candidate-artist"_s, u"Marlows"_s});
    EXPECT_EQ(inlineValue.code, 0) << inlineValue.err.toStdString();
    // The dashes do not change the score: 82 is also what NormalizeAndMatch gets for the same
    // names without them.
    EXPECT_EQ(inlineValue.out, u"82\n"_s);

    // An option's value is never the next option; repeats and unknown short options are errors;
    // a negative number is a value, refused here for what it is.
    const QList<QPair<QStringList, QString>> bad = {
        {{u"match"_s, u"--title"_s, u"--artist"_s, u"b"_s, u"--candidate-name"_s, u"a"_s, u"--candidate-artist"_s,
          u"b"_s},
         u"--title 에 값이 필요"_s},
        {{u"normalize"_s, u"--options"_s, u"1"_s, u"--options"_s, u"2"_s, u"x"_s}, u"두 번"_s},
        {{u"synced"_s, u"-x"_s, path}, u"알 수 없는 옵션"_s},
        {{u"fingerprint"_s, u"--bytes"_s, u"-5"_s, path}, u"양의 정수"_s},
    };
    // The message is checked along with the code, since each of these calls gives 2 and only the
    // text shows which rule refused it.
    for (const auto& [words, message] : bad) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    }
}

// Takes one audio file through inputs that write-lyrics and write-artwork must refuse and some
// they must accept. The steps share the file, so each check relies on what the step before it left
// there.
TEST_F(CliTest, WriteInputIsBoundedAndNeverEmpty)
{
    const QString path = mp3(u"song.mp3"_s);
    // Lyrics to lose: the refusals below have to leave exactly this text in the file.
    ASSERT_EQ(run({u"write-lyrics"_s, path}, u"원래 가사"_s.toUtf8()).code, 0);

    // Endless or oversized input is refused after reading only its bound; nothing is written.
    const CliRun endless = run({u"write-lyrics"_s, path, u"/dev/zero"_s});
    // Reading /dev/zero to its end would never finish, so it counts that the run ends at all,
    // besides its code and message.
    EXPECT_EQ(endless.code, 1);
    EXPECT_TRUE(endless.err.contains(u"1 MiB"_s)) << endless.err.toStdString();
    const QString bigImage = dir.filePath(u"big.jpg"_s);
    {
        QFile f(bigImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over 16 MiB is the smallest size that must be refused; resize sets it without
        // any contents being written from here.
        ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));
    }
    const CliRun big = run({u"write-artwork"_s, path, bigImage});
    EXPECT_EQ(big.code, 1);
    EXPECT_TRUE(big.err.contains(u"16 MiB"_s)) << big.err.toStdString();

    // Empty or blank input keeps the lyrics; --clear removes them.
    for (const QByteArray& blank : {QByteArray(), QByteArray("\n"), QByteArray("\xEF\xBB\xBF \r\n")}) {
        // The inputs are nothing at all, a lone line break, and a byte-order mark with white space
        // behind it. The last is blank only once the mark has been set aside.
        const CliRun r = run({u"write-lyrics"_s, path}, blank);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(u"--clear"_s)) << r.err.toStdString();
        EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"원래 가사"_s);
    }
    // With --clear there is no place for a lyrics file, so a second path is a usage error and not
    // an instruction to read it.
    EXPECT_EQ(run({u"write-lyrics"_s, u"--clear"_s, path, path}).code, 2);

    // A byte-order mark is UTF-8's and not part of the lyrics.
    const CliRun bom = run({u"write-lyrics"_s, path}, "\xEF\xBB\xBF" + u"첫 줄\r\n끝"_s.toUtf8());
    EXPECT_EQ(bom.code, 0) << bom.err.toStdString();
    // The line ending changes as well: the carriage return and line feed of the input are stored
    // as a single line feed.
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"첫 줄\n끝"_s);

    EXPECT_EQ(run({u"write-lyrics"_s, u"--clear"_s, path}).code, 0);
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), QString());

    // A JPEG cut short is refused as it is from the network; the whole one is stored.
    const QByteArray whole = AudioFiles::jpeg(32, 24);
    const QString cut = dir.filePath(u"cut.jpg"_s);
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the end is missing, so the file still begins like a JPEG and a look at its first
        // bytes would not be enough to refuse it.
        f.write(whole.left(whole.size() - 40));
    }
    const CliRun truncated = run({u"write-artwork"_s, path, cut});
    EXPECT_EQ(truncated.code, 1);
    // None of the refused images left a picture behind, the one over 16 MiB included.
    EXPECT_EQ(AudioFileTags::readPictures(path).value_or(QList<QByteArray>()).size(), 0);
}

// A file name has to keep its bytes on the whole way from the command line to the opening and
// replacing of the file, valid UTF-8 or not. One script runs both write commands and the
// fingerprint on such names.
TEST_F(CliTest, FileNamesThatAreNotUtf8)
{
    const QString path = mp3(u"song.mp3"_s);
    {
        QFile f(dir.filePath(u"cover.jpg"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AudioFiles::jpeg(32, 24));
        // Closed by hand here, and t by the end of the block, so both files are complete before
        // the script copies them.
        f.close();
        QFile t(dir.filePath(u"lyrics.txt"_s));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(u"바이트 이름\n"_s.toUtf8());
    }
    // Names with a lone Latin-1 byte and a cut-off UTF-8 sequence, as old archives hold them.
    const CliRun made = runScript(uR"(cd "$1" && mkdir $'\xe9t\xe9' && cp song.mp3 $'\xe9t\xe9/a\xff.mp3' &&
        cp cover.jpg $'c\xc3.jpg' && cp lyrics.txt $'l\xfe.txt' &&
        "$0" write-lyrics $'\xe9t\xe9/a\xff.mp3' $'l\xfe.txt' &&
        "$0" write-artwork $'\xe9t\xe9/a\xff.mp3' $'c\xc3.jpg' &&
        "$0" fingerprint $'\xe9t\xe9/a\xff.mp3' && cp $'\xe9t\xe9/a\xff.mp3' back.mp3 &&
        ls -b $'\xe9t\xe9')"_s);
    // The steps of the script are joined by &&, so a single failing command, from the first cd to
    // the last ls, makes this code other than 0.
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The script copied the result to a plain name, because a path with such bytes does not
    // survive the way through a QString.
    const QString back = dir.filePath(u"back.mp3"_s);
    EXPECT_EQ(AudioFileTags::readLyrics(back).value_or(QString()), u"바이트 이름\n"_s);
    EXPECT_EQ(AudioFileTags::readPictures(back).value_or(QList<QByteArray>()).size(), 1);
    // The fingerprint of the file read by its byte name, and no stray file beside it.
    const QStringList lines = made.out.split(u'\n', Qt::SkipEmptyParts);
    // One line is the fingerprint and the other the folder listing; if the write commands printed
    // anything on standard output, there would be more.
    ASSERT_EQ(lines.size(), 2) << made.out.toStdString();
    // An MD5 in hex has 32 digits. In the listing ls -b writes the byte FF as octal 377, and as
    // the only entry it shows that no temporary copy stayed in the folder.
    EXPECT_EQ(lines.at(0).size(), 32);
    EXPECT_EQ(lines.at(1), u"a\\377.mp3"_s);
}

// Compares the command with a direct call of Fingerprint::md5OfFile, once for the default length
// and once for --bytes 1000, and then has a file without audio and a missing file fail with 1.
TEST_F(CliTest, Fingerprint)
{
    const QString path = mp3(u"song.mp3"_s);
    const CliRun found = run({u"fingerprint"_s, path});
    ASSERT_EQ(found.code, 0) << found.err.toStdString();
    // The length is written out here, so the test fails if the command's default moves away from
    // 163840 bytes.
    const auto expected = Fingerprint::md5OfFile(QUrl::fromLocalFile(path), 163840);
    ASSERT_TRUE(expected);
    EXPECT_EQ(found.out, *expected + u'\n');

    const CliRun shorter = run({u"fingerprint"_s, u"--bytes"_s, u"1000"_s, path});
    EXPECT_EQ(shorter.code, 0);
    EXPECT_EQ(shorter.out.trimmed(), *Fingerprint::md5OfFile(QUrl::fromLocalFile(path), 1000));

    // An "mp3" without any audio frame has no fingerprint.
    QFile text(dir.filePath(u"notes.mp3"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The letter x is the byte 78, so the FF that begins an MPEG frame occurs nowhere; only the
    // name says mp3. The command has to print nothing then, rather than a hash of something that
    // is no audio.
    text.write(QByteArray(4096, 'x'));
    text.close();
    const CliRun none = run({u"fingerprint"_s, text.fileName()});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(run({u"fingerprint"_s, dir.filePath(u"missing.flac"_s)}).code, 1);
}

// Neither command is given a file or a service here, so the results depend on the arguments alone:
// normalize prints the changed text and match prints a score.
TEST_F(CliTest, NormalizeAndMatch)
{
    // One input under three option values: with 1 the part in parentheses stays, with 4 and 12 it
    // goes, and 12 keeps the spaces where 1 and 4 write plus signs. The space before the
    // parenthesis is left over in both shorter results.
    const QList<QPair<QString, QString>> cases = {
        {u"1"_s, u"Love+Song+(Acoustic+Ver.)"_s},
        {u"4"_s, u"Love+Song+"_s},
        {u"12"_s, u"Love Song "_s},
    };
    for (const auto& [options, expected] : cases) {
        const CliRun r = run({u"normalize"_s, u"--options"_s, options, u"Love Song (Acoustic Ver.)"_s});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, expected + u'\n') << options.toStdString();
    }

    const QStringList song = {u"match"_s, u"--title"_s, u"Afterglow"_s, u"--artist"_s, u"The Marlows"_s};
    // An artist without its article is still accepted with 82, another artist gives 0. Both runs
    // exit with 0, because the score is the answer and a rejection is no failure of the command.
    const CliRun accepted =
        run(song + QStringList{u"--candidate-name"_s, u"Afterglow"_s, u"--candidate-artist"_s, u"Marlows"_s});
    EXPECT_EQ(accepted.code, 0);
    EXPECT_EQ(accepted.out, u"82\n"_s);
    const CliRun rejected =
        run(song + QStringList{u"--candidate-name"_s, u"Afterglow"_s, u"--candidate-artist"_s, u"Someone Else"_s});
    EXPECT_EQ(rejected.code, 0);
    EXPECT_EQ(rejected.out, u"0\n"_s);
    // No candidate name is given, so the album carries the match; an equal album and artist reach
    // the same 82 although the title has no counterpart.
    const CliRun album =
        run({u"match"_s, u"--title"_s, u"Glow"_s, u"--artist"_s, u"The Marlows"_s, u"--album"_s, u"Hush!"_s,
             u"--candidate-album"_s, u"Hush!"_s, u"--candidate-artist"_s, u"The Marlows"_s});
    EXPECT_EQ(album.out, u"82\n"_s);
}

// One prepared answer in both output forms. The first run names no format, which shows that LRC is
// the default.
TEST_F(CliTest, SyncedAsLrcAndJson)
{
    const QString path = mp3(u"song.mp3"_s);
    alsongAnswers();
    const CliRun lrc = run({u"synced"_s, path});
    ASSERT_EQ(lrc.code, 0) << lrc.err.toStdString();
    // The tags come first and the timed lines after them in order, with the escapes of the answer
    // resolved into an ampersand and a line break.
    EXPECT_EQ(lrc.out, u"[ti:첫눈]\n[ar:별빛소녀]\n[al:겨울]\n[00:05.00]하나 & 둘\n[01:07.50]셋\n"_s);

    const CliRun json = run({u"synced"_s, u"--json"_s, path});
    ASSERT_EQ(json.code, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(object.value(u"title"_s).toString(), u"첫눈"_s);
    const QJsonArray lines = object.value(u"lines"_s).toArray();
    ASSERT_EQ(lines.size(), 2);
    // The stamp 01:07.50 becomes a number of seconds in JSON: 60 + 7.5 = 67.5.
    EXPECT_DOUBLE_EQ(lines.at(1).toObject().value(u"time"_s).toDouble(), 67.5);
    EXPECT_EQ(lines.at(1).toObject().value(u"text"_s).toString(), u"셋"_s);
}

// One lookup over files that hold all a line can have: word times, a translation within the LRC
// file and another in a second file. The lyrics lie beside the audio file, so no service answer is
// prepared.
TEST_F(CliTest, SyncedGivesTheWordsTranslationAndReadingOfEachLine)
{
    const QString path = mp3(u"song.mp3"_s);
    // ASSERT_TRUE inside a lambda leaves only the lambda: the test would be marked as failed but
    // go on without the file.
    const auto write = [this](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // Two entries share the time 1.00: the first has the word times, and the second is taken as
    // its translation. The stamp 00:02.50 after the last word gives the end of the line, not a
    // third word.
    write(u"song.lrc"_s,
          u"[la:ko]\n[00:01.00]<00:01.00>달빛이 <00:01.80>같이<00:02.50>\n[00:01.00]moonlight together\n"
          "[00:04.00]Hello\n"_s);
    // Set 0.1 s after the line at 4.00, so the translation finds its line only if the times are
    // compared with some tolerance.
    write(u"song.en.lrc"_s, u"[00:04.10]안녕\n"_s);
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"translationLanguage"_s, u"en"_s);
        settings.sync();
    }

    const CliRun json = run({u"synced"_s, u"--json"_s, path});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray lines = QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"lines"_s).toArray();
    ASSERT_EQ(lines.size(), 2) << json.out.toStdString() << " (a translation is never a line of its own)";
    const QJsonObject first = lines.at(0).toObject();
    EXPECT_EQ(first.value(u"text"_s).toString(), u"달빛이 같이"_s);
    const QJsonArray words = first.value(u"words"_s).toArray();
    ASSERT_EQ(words.size(), 2) << json.out.toStdString();
    // The space after a word belongs to that word, so joining the words gives back the text of the
    // line exactly.
    EXPECT_EQ(words.at(0).toObject().value(u"text"_s).toString(), u"달빛이 "_s);
    EXPECT_DOUBLE_EQ(words.at(0).toObject().value(u"time"_s).toDouble(), 1.0);
    EXPECT_EQ(words.at(1).toObject().value(u"text"_s).toString(), u"같이"_s);
    EXPECT_NEAR(words.at(1).toObject().value(u"time"_s).toDouble(), 1.8, 1e-6);
    EXPECT_NEAR(first.value(u"end"_s).toDouble(), 2.5, 1e-6);
    EXPECT_EQ(first.value(u"translation"_s).toString(), u"moonlight together"_s);
    // The reading follows the pronunciation and not the spelling of each syllable: 달빛이 is read
    // dalbichi and 같이 is read gachi.
    EXPECT_EQ(first.value(u"romanization"_s).toString(), u"dalbichi gachi"_s);
    const QJsonObject second = lines.at(1).toObject();
    EXPECT_EQ(second.value(u"text"_s).toString(), u"Hello"_s);
    EXPECT_EQ(second.value(u"translation"_s).toString(), u"안녕"_s) << "from the translation file, matched by time";
    EXPECT_FALSE(second.contains(u"words"_s));
    EXPECT_FALSE(second.contains(u"romanization"_s)) << "a Latin line needs no reading";

    // As LRC the words keep their times and the translations come back under their lines.
    const CliRun lrc = run({u"synced"_s, path});
    ASSERT_EQ(lrc.code, 0) << lrc.err.toStdString();
    EXPECT_TRUE(lrc.out.startsWith(u"[la:ko]\n"_s)) << lrc.out.toStdString();
    // The line from the translation file moves from 4.10 to 4.00, the time of the line it belongs
    // to, so the two stand as a pair in the output.
    EXPECT_TRUE(lrc.out.endsWith(u"[00:01.00]<00:01.00>달빛이 <00:01.80>같이<00:02.50>\n[00:01.00]moonlight together\n"
                                 "[00:04.00]Hello\n[00:04.00]안녕\n"_s))
        << lrc.out.toStdString();
}

// Saves, edits the saved file, saves again and then forces it. The first save creates the file;
// after that only --force may replace it, so corrections made by hand are not lost to a second
// run.
TEST_F(CliTest, SyncedSavesTheLrcFileBesideTheAudioFileOnlyOnce)
{
    const QString path = mp3(u"song.mp3"_s);
    alsongAnswers();
    const QString sidecar = dir.filePath(u"song.lrc"_s);
    const QString lines = u"[ti:첫눈]\n[ar:별빛소녀]\n[al:겨울]\n[00:05.00]하나 & 둘\n[01:07.50]셋\n"_s;

    const CliRun saved = run({u"synced"_s, u"--lrc"_s, u"--save"_s, path});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.contains(sidecar)) << saved.out.toStdString();
    EXPECT_EQ(QString::fromUtf8(AudioFiles::contents(sidecar)), lines);

    QFile edited(sidecar);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("[00:01.00]손본 줄\n");
    edited.close();
    const CliRun again = run({u"synced"_s, u"--save"_s, path});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(u"--force"_s)) << again.err.toStdString();
    // The refused save must leave the edited bytes as they are; the code and the message alone
    // would not show that.
    EXPECT_EQ(AudioFiles::contents(sidecar), "[00:01.00]손본 줄\n");

    const CliRun forced = run({u"synced"_s, u"--save"_s, u"--force"_s, path});
    EXPECT_EQ(forced.code, 0) << forced.err.toStdString();
    // Hidden files are listed too, so a temporary copy left behind by any of the saves would show
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList({u"song*"_s}, QDir::Files | QDir::Hidden),
              (QStringList{u"song.lrc"_s, u"song.mp3"_s}));

    // What is saved is an LRC file, so --save does not go with --json, and --force is refused
    // without a --save it could apply to.
    EXPECT_EQ(run({u"synced"_s, u"--save"_s, u"--json"_s, path}).code, 2);
    EXPECT_EQ(run({u"synced"_s, u"--force"_s, path}).code, 2);
}

// An unknown song is an ordinary outcome: code 1, a message and an empty standard output, reached
// only after each kind of service has been asked.
TEST_F(CliTest, SyncedNotFound)
{
    const QString path = mp3(u"song.mp3"_s);
    // Both services answer, but neither knows the file; nor does the open database (404).
    FakeHttpAnswer unknown;
    unknown.body = "<strStatusID>0</strStatusID>";
    server.on("POST", "/alsongwebservice/service1.asmx", unknown);
    FakeHttpAnswer gom;
    gom.body = "<lyrics_reply result=\"1\">";
    server.on("GET", "/cgi-bin/lyrics.cgi", gom);
    const CliRun r = run({u"synced"_s, path});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(u"싱크 가사를 찾을 수 없습니다."_s));
    // The open database does not know the tags as they are, so it is searched too.
    EXPECT_EQ(sortedPathsAsked(server),
              (QList<QByteArray>{"/alsongwebservice/service1.asmx", "/api/get", "/api/search", "/api/search",
                                 "/cgi-bin/lyrics.cgi"}));
}

// Two runs: in the first, services hang and the deadline has to end the lookup; in the second, one
// service's address is unusable and must not keep the others from being asked.
TEST_F(CliTest, SyncedEndsAtItsDeadlineAndSkipsABadService)
{
    const QString path = mp3(u"song.mp3"_s);
    FakeHttpAnswer never;
    // Two minutes lie far beyond both the deadline of 1.5 s and the 15 s the test allows, so
    // waiting for this answer cannot pass.
    never.delayMs = 120000;
    server.on("POST", "/alsongwebservice/service1.asmx", never);
    server.on("GET", "/cgi-bin/lyrics.cgi", never);
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"services/deadlineMs"_s, 1500);
        settings.sync();
    }
    QElapsedTimer timer;
    timer.start();
    const CliRun late = run({u"synced"_s, path});
    EXPECT_EQ(late.code, 1);
    // Both services hang; each alone would hold the lookup for the 20-s request time-out. Every
    // service was asked at once, the open database to the end.
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(sortedPathsAsked(server),
              (QList<QByteArray>{"/alsongwebservice/service1.asmx", "/api/get", "/api/search", "/api/search",
                                 "/cgi-bin/lyrics.cgi"}));

    // A service setting that is no web address: that service is left out, the other asked.
    server.clearRequests();
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"services/alsong"_s, u"lyrics.alsong.co.kr"_s);
        // Raised to 25 s, so that the second run ends because the services have answered and not
        // because its time ran out.
        settings.setValue(u"services/deadlineMs"_s, 25000);
        settings.sync();
    }
    FakeHttpAnswer gom;
    gom.body = "<lyrics_reply result=\"1\">";
    server.on("GET", "/cgi-bin/lyrics.cgi", gom);
    const CliRun skipped = run({u"synced"_s, path});
    EXPECT_EQ(skipped.code, 1);
    // Gom and the open database, which goes by the names (asked, then searched).
    EXPECT_EQ(sortedPathsAsked(server),
              (QList<QByteArray>{"/api/get", "/api/search", "/api/search", "/cgi-bin/lyrics.cgi"}));
    // One copy of the list serves both searches: iterators into two separate copies could not be
    // subtracted from each other.
    const QList<FakeHttpRequest> requests = server.requests();
    const auto firstOf = [&](const QByteArray& wanted) {
        return std::find_if(requests.begin(), requests.end(),
                            [&](const FakeHttpRequest& r) { return r.path == wanted; });
    };
    // sortedPathsAsked loses the order of the requests, so it is checked here on the list as
    // recorded: the exact lookup comes before the first search.
    EXPECT_LT(firstOf("/api/get") - requests.begin(), firstOf("/api/search") - requests.begin());
}

// What a service gave is kept: the next run shows it without a request; --refresh asks again and
// keeps the new answer; --wrong marks what is shown wrong for the file and shows the next
// source's lines, then none, from then on.
TEST_F(CliTest, SyncedKeepsWhatTheServicesGaveAndForgetsWhatIsMarkedWrong)
{
    {
        QSettings settings(config, QSettings::IniFormat);
        // SetUp turned the cache off with 0. Removing the key brings back the default, which this
        // test needs.
        settings.remove(u"lyricsCache/maxEntries"_s);
        settings.sync();
    }
    const QString path = mp3(u"song.mp3"_s);
    alsongAnswers();
    // Has the fake database answer the exact lookup for this song with a single line at 3 s.
    // Calling it again with another text changes what the database knows, while title and artist
    // stay the same.
    const auto database = [&](const QString& line) {
        const QJsonObject record{
            {u"trackName"_s, u"첫눈"_s}, {u"artistName"_s, u"별빛소녀"_s}, {u"syncedLyrics"_s, u"[00:03.00]"_s + line}};
        FakeHttpAnswer found;
        found.body = QJsonDocument(record).toJson();
        found.contentType = "application/json";
        server.on("GET", "/api/get", found);
    };
    database(u"데이터베이스"_s);
    const QString fromAlsong = u"[ti:첫눈]\n[ar:별빛소녀]\n[al:겨울]\n[00:05.00]하나 & 둘\n[01:07.50]셋\n"_s;

    const CliRun first = run({u"synced"_s, path});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    // Both sources know the song at this point, and Alsong's lines are the ones shown, so it goes
    // before the database.
    EXPECT_EQ(first.out, fromAlsong);
    server.clearRequests();
    FakeHttpAnswer none;
    none.body = "<strStatusID>0</strStatusID>";
    // Alsong no longer knows the song, so its lines can only come from what the first run kept.
    server.on("POST", "/alsongwebservice/service1.asmx", none);
    const CliRun again = run({u"synced"_s, path});
    EXPECT_EQ(again.out, fromAlsong);
    EXPECT_TRUE(server.requests().isEmpty());

    const CliRun refreshed = run({u"synced"_s, u"--refresh"_s, path});
    EXPECT_EQ(refreshed.code, 0) << refreshed.err.toStdString();
    // The refresh passes over the lines kept before. Alsong has none now, so the database's line
    // is shown, and the run after this one gets it again without a request.
    EXPECT_TRUE(refreshed.out.endsWith(u"[00:03.00]데이터베이스\n"_s)) << refreshed.out.toStdString();
    EXPECT_FALSE(server.requests().isEmpty());
    server.clearRequests();
    EXPECT_EQ(run({u"synced"_s, path}).out, refreshed.out);
    EXPECT_TRUE(server.requests().isEmpty());

    // Alsong knows the file again, but its lines were kept by nobody; the database's are marked wrong.
    alsongAnswers();
    const CliRun wrong = run({u"synced"_s, u"--wrong"_s, path});
    EXPECT_EQ(wrong.code, 0) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains(u"잘못된 가사로 표시했습니다 (LRCLIB)"_s)) << wrong.err.toStdString();
    // Marking and looking up again happen in one run: standard error names the source that was
    // marked, and standard output already holds the lines of the next one.
    EXPECT_EQ(wrong.out, fromAlsong);
    const CliRun wrongAgain = run({u"synced"_s, u"--wrong"_s, path});
    // The lines of both sources are marked now. The marking itself worked, as the message shows,
    // yet the code is 1 because there are no lyrics left to give.
    EXPECT_EQ(wrongAgain.code, 1);
    EXPECT_TRUE(wrongAgain.err.contains(u"(Alsong)"_s)) << wrongAgain.err.toStdString();
    EXPECT_TRUE(wrongAgain.err.contains(u"싱크 가사를 찾을 수 없습니다."_s));
    // Both sources still send the lines that were rejected, so a refresh must not lift the marks.
    EXPECT_EQ(run({u"synced"_s, u"--refresh"_s, path}).code, 1);
    // Other lines from the database are not the ones rejected.
    database(u"고친 가사"_s);
    const CliRun corrected = run({u"synced"_s, u"--refresh"_s, path});
    EXPECT_EQ(corrected.code, 0) << corrected.err.toStdString();
    EXPECT_TRUE(corrected.out.endsWith(u"[00:03.00]고친 가사\n"_s)) << corrected.out.toStdString();
}

// Hostile timed lyrics from each source: read in time linear in their size, and held to the same
// caps (1 MiB, 10000 lines) with a message that names the source.
TEST_F(CliTest, SyncedReadsHostileLyricsWithinTheCapsAndTheDeadline)
{
    const QString path = mp3(u"song.mp3"_s);
    const QString sidecar = dir.filePath(u"song.lrc"_s);
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"services/deadlineMs"_s, 3000);
        settings.sync();
    }
    const auto writeSidecar = [&](const QByteArray& bytes) {
        QFile file(sidecar);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    // A line of a million "<" that never close: the word-time scan stays linear.
    writeSidecar("[00:01.00]" + QByteArray(1000000, '<') + "\n[00:02.00]" + u"둘째 줄"_s.toUtf8() + "\n");
    QElapsedTimer timer;
    timer.start();
    // The file is a little over 1,000,000 bytes and so still under 1 MiB, which is 1,048,576: it
    // has to be read and not refused, and the second line has to come out intact.
    const CliRun open = run({u"synced"_s, path});
    EXPECT_EQ(open.code, 0) << open.err.toStdString();
    EXPECT_TRUE(open.out.endsWith(u"[00:02.00]둘째 줄\n"_s));
    EXPECT_LT(timer.elapsed(), 15000) << "the lookup's deadline is 3 s";

    // The message in each language: English by the setting, Korean as the tests run.
    struct Case {
        const char* what;
        // Prepares the files or answers of a case just before its run. The cases build on each
        // other: the one for the lyrics tag removes the sidecar, and the one for LRCLIB then
        // empties the tag, so that the lookup gets as far as the next source.
        std::function<void()> make;
        QString english, korean;
    };
    QByteArray manyLines;
    // One line more than the cap. At 12 bytes a line they come to 120,012 bytes, far below 1 MiB,
    // so only the number of lines can be the reason for the refusal.
    for (int i = 0; i < 10001; ++i)
        manyLines += "[00:01.00]a\n";
    // The case with the many time tags has a single line of text, but each tag makes a timed line
    // of its own, so it breaks the same cap of 10000.
    const Case cases[] = {
        {"a sidecar over 1 MiB", [&] { writeSidecar("[00:01.00]" + QByteArray(1024 * 1024, 'a')); },
         u"Timed lyrics in %1 are larger than 1 MiB"_s.arg(sidecar),
         u"싱크 가사가 1 MiB 보다 커서 쓰지 않았습니다: %1"_s.arg(sidecar)},
        {"a sidecar of 10001 lines", [&] { writeSidecar(manyLines); },
         u"Timed lyrics in %1 have more than 10000 lines"_s.arg(sidecar),
         u"싱크 가사가 10000 줄이 넘어서 쓰지 않았습니다: %1"_s.arg(sidecar)},
        {"one line with 10001 time tags", [&] { writeSidecar(QByteArray("[00:01.00]").repeated(10001) + "a"); },
         u"have more than 10000 lines"_s, u"10000 줄이 넘어서"_s},
        {"a lyrics tag of 2 MiB",
         [&] {
             QFile::remove(sidecar);
             // In UTF-8 each of these syllables takes three bytes, so the tag is over the cap
             // whether characters or bytes are counted.
             ASSERT_TRUE(AudioFileTags::writeLyrics(path, u"[00:01.00]"_s + QString(2 * 1024 * 1024, u'가')));
         },
         u"Timed lyrics in the lyrics tag of %1 are larger than 1 MiB"_s.arg(path),
         u"싱크 가사가 1 MiB 보다 커서 쓰지 않았습니다: %1 의 가사 태그"_s.arg(path)},
        {"an LRCLIB answer of 10001 lines",
         [&] {
             // Empties the lyrics tag. The sidecar has been gone since the case before, so nothing
             // local is left and the answer of the database is used.
             ASSERT_TRUE(AudioFileTags::writeLyrics(path, QString()));
             QJsonObject answer{{u"trackName"_s, u"첫눈"_s},
                                {u"artistName"_s, u"별빛소녀"_s},
                                {u"syncedLyrics"_s, QString::fromLatin1(manyLines)}};
             FakeHttpAnswer found;
             found.body = QJsonDocument(answer).toJson();
             found.contentType = "application/json";
             server.on("GET", "/api/get", found);
         },
         u"Timed lyrics in the LRCLIB answer have more than 10000 lines"_s,
         u"싱크 가사가 10000 줄이 넘어서 쓰지 않았습니다: LRCLIB 의 답"_s},
        {"a sidecar not in UTF-8",
         [&] {
             ASSERT_TRUE(AudioFileTags::writeLyrics(path, QString()));
             FakeHttpAnswer none;
             // The database stops knowing the song, so the oversized answer of the case before
             // cannot cause the refusal expected here.
             none.status = 404;
             server.on("GET", "/api/get", none);
             // "가사" in code page 949.
             writeSidecar(QByteArray("[00:01.00]\xB0\xA1\xBB\xE7\n"));
         },
         u"LRC lyrics in %1 are not UTF-8 text and were not used; save the file as UTF-8 to use it"_s.arg(sidecar),
         u"LRC 가사가 UTF-8 텍스트가 아니어서 쓰지 않았습니다 (쓰려면 파일을 UTF-8 로 저장해 주십시오): %1"_s.arg(
             sidecar)},
    };
    for (const Case& c : cases) {
        c.make();
        const CliRun refused = run({u"synced"_s, path});
        EXPECT_EQ(refused.code, 1) << c.what;
        EXPECT_TRUE(refused.err.contains(c.korean)) << c.what << ": " << refused.err.toStdString();
        inLanguage(u"en"_s);
        const CliRun english = run({u"synced"_s, path});
        // Back to no setting before the next case, whose first run expects the Korean message.
        inLanguage(QString());
        EXPECT_EQ(english.code, 1) << c.what;
        EXPECT_TRUE(english.err.contains(c.english)) << c.what << ": " << english.err.toStdString();
    }
}

// The LRC file's name is swapped between a file and a pipe while lookups run: none waits on the
// pipe, and every one ends.
TEST_F(CliTest, SyncedNeverWaitsOnAPipeSwappedInForTheLrcFile)
{
    const QString path = mp3(u"song.mp3"_s);
    const QByteArray sidecar = QFile::encodeName(dir.filePath(u"song.lrc"_s));
    const QByteArray file = QFile::encodeName(dir.filePath(u"file"_s));
    const QByteArray pipe = QFile::encodeName(dir.filePath(u"pipe"_s));
    {
        QFile lrc(dir.filePath(u"file"_s));
        ASSERT_TRUE(lrc.open(QIODevice::WriteOnly));
        lrc.write("[00:01.00]line\n");
    }
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    std::atomic<bool> done{false};
    // A rename changes a name in one step, so the LRC path is the file, the pipe or nothing at any
    // moment. The loop does not pause, so that a swap is likely to fall between the program's look
    // at the path and its opening of it.
    std::thread swapper([&] {
        while (!done) {
            ::rename(file.constData(), sidecar.constData());
            ::rename(sidecar.constData(), file.constData());
            ::rename(pipe.constData(), sidecar.constData());
            ::rename(sidecar.constData(), pipe.constData());
        }
    });
    // Counts only runs that do not end. Exit codes are not compared, because the path may hold a
    // pipe or nothing when a run looks at it. The loop stops at the first hang.
    int hung = 0;
    for (int i = 0; i < 30 && hung == 0; ++i) {
        QProcess process;
        startCliProgram(process, cliProgram(), {u"synced"_s, path}, config);
        // Opening a pipe for reading normally blocks until a writer comes, and none ever does
        // here, so a run caught by it would still be waiting after 10 s.
        if (!process.waitForFinished(10000)) {
            ++hung;
            process.kill();
            process.waitForFinished();
        }
    }
    // There is no fatal assertion between the start of the thread and this point: returning early
    // would destroy a thread that is still joinable, which ends the whole test process.
    done = true;
    swapper.join();
    EXPECT_EQ(hung, 0);
}

// Holds search to the same services/deadlineMs setting that bounds synced. A bare socket takes the
// place of the fake server, so no provider gets a single byte back.
TEST_F(CliTest, SearchesEndAtTheirDeadline)
{
    // A port that takes connections and never answers: every request hangs until cut.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The zeroed structure asks for port 0, which lets the system choose a free one. getsockname
    // then reports it in network byte order, hence the ntohs below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections up to the backlog without an accept, so a client connects
    // at once and then waits for an answer.
    ASSERT_EQ(::listen(listener, 128), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.beginGroup(u"services"_s);
        // childKeys returns the service addresses that SetUp wrote, so they all move to the silent
        // port without being listed again. deadlineMs is set after the loop and so keeps its
        // number.
        for (const QString& key : settings.childKeys())
            settings.setValue(key, u"http://127.0.0.1:%1"_s.arg(ntohs(address.sin_port)));
        settings.setValue(u"deadlineMs"_s, 1500);
        settings.endGroup();
        settings.sync();
    }
    const QString path = mp3(u"song.mp3"_s);
    // Each provider alone would wait its 20-s request time-out, several of them one after another.
    for (const QStringList& words :
         {QStringList{u"search"_s, u"lyrics"_s, path}, QStringList{u"search"_s, u"artwork"_s, path}}) {
        QElapsedTimer timer;
        timer.start();
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 1) << words.join(u' ').toStdString();
        // Ten times the deadline leaves room for a slow start of the program, yet stays below a
        // single request time-out of 20 s.
        EXPECT_LT(timer.elapsed(), 15000) << words.join(u' ').toStdString();
    }
    ::close(listener);
}

// Searches for a file instead of given names, so title and artist come from its tags. Checked are
// the list, the text saved from the best candidate and the JSON form.
TEST_F(CliTest, SearchLyricsForFileAndSaveBest)
{
    const QString path = mp3(u"song.mp3"_s);
    alsongAnswers();
    const QString saved = dir.filePath(u"best.txt"_s);
    const CliRun r = run({u"search"_s, u"lyrics"_s, path, u"--save"_s, saved});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The fields are separated by tabs; the second is the accuracy, which the JSON output below
    // gives as the number 1000.
    EXPECT_TRUE(r.out.startsWith(u"Alsong\t1000\t첫눈\t별빛소녀\t겨울\n"_s)) << r.out.toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The two lines follow each other directly: what is saved is the text without the times that
    // the service sent along.
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u"하나 & 둘\n셋"_s));

    const CliRun json = run({u"search"_s, u"lyrics"_s, path, u"--json"_s});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray candidates = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.at(0).toObject().value(u"accuracy"_s).toInt(), 1000);
    EXPECT_EQ(candidates.at(0).toObject().value(u"lyricsArray"_s).toArray().size(), 6);
}

// Searches by names against a fake Coverholic page and saves the cover under four file names. The
// result has to be the same each time, as the name must not cause a conversion.
TEST_F(CliTest, SearchArtworkSavesTheBestCover)
{
    // The lambda is called at once by the parentheses at its end, so the page is built here and
    // registered as a fixed answer.
    server.on("GET", "/", [] {
        FakeHttpAnswer page;
        page.body = "<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                    "<td class=\"rst_txt\"><p>Hush!</p><p>The Marlows</p></td>";
        return page;
    }());
    FakeHttpAnswer cover;
    cover.contentType = "image/jpeg";
    cover.body = AudioFiles::jpeg(40, 30);
    server.on("GET", "//c/1.jpg", cover);
    // The bytes as fetched, whatever the extension says (or whether Qt knows it at all).
    for (const QString& name : {u"cover.jpg"_s, u"cover.png"_s, u"cover.artwork"_s, u"cover"_s}) {
        const QString saved = dir.filePath(name);
        const CliRun r = run({u"search"_s, u"artwork"_s, u"--title"_s, u"Glow"_s, u"--artist"_s, u"The Marlows"_s,
                              u"--album"_s, u"Hush!"_s, u"--save"_s, saved});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(u"Coverholic\t82\t\tThe Marlows\tHush!\n"_s)) << r.out.toStdString();
        // QImage can go by the contents where the extension is wrong or unknown, so the size is
        // also found in cover.png, which holds a JPEG. The comparison of bytes below is the
        // stricter check.
        EXPECT_EQ(QImage(saved).size(), QSize(40, 30)) << name.toStdString();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), cover.body) << name.toStdString();
    }
}

// The option --verbose adds a line per provider on standard error, with name, outcome and reason
// separated by tabs. Two sets of answers bring about the outcomes accepted, rejected and failed,
// each checked in Korean and in English.
TEST_F(CliTest, SearchVerboseSaysWhatEachProviderDid)
{
    // Builds an answer for the fake. The type defaults to HTML, as only the cover needs another
    // one.
    const auto answer = [](int status, const QByteArray& body, const QByteArray& type = "text/html") {
        FakeHttpAnswer page;
        page.status = status;
        page.body = body;
        page.contentType = type;
        return page;
    };
    // Bugs lists another artist's album; Coverholic the song's own.
    server.on("GET", "/album",
              answer(200,
                     (u"<dl class=\"albumInfo\"><a href=\""_s + server.baseUrl()
                      + u"/album/12345678\" class=\"t\"><strong>Other Thing</strong></a>"
                        "<a class=\"artistname\">Someone Else</a>"_s)
                         .toUtf8()));
    server.on("GET", "/",
              answer(200,
                     "<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                     "<td class=\"rst_txt\"><p>Hush!</p><p>The Marlows</p></td>"));
    server.on("GET", "//c/1.jpg", answer(200, AudioFiles::jpeg(40, 30), "image/jpeg"));
    // Kept in one list, because each run has to be the same query: in both languages and against
    // both sets of answers.
    const QStringList words{u"search"_s,      u"artwork"_s, u"--title"_s, u"Glow"_s,     u"--artist"_s,
                            u"The Marlows"_s, u"--album"_s, u"Hush!"_s,   u"--verbose"_s};
    // The words and the reasons in the language in use: Korean as the tests run, English by the setting.
    const struct {
        QString language;
        QString rejected, rejectedEnd, accepted, noResults, errorPage;
    } languages[] = {
        {QString(),
         u"Bugs\t거부\t검증에서 거부됨: \u00abOther Thing\u00bb, 아티스트 \u00abSomeone Else\u00bb, 정확도 "_s,
         u", 70 필요"_s, u"Coverholic\t채택\t정확도 82"_s, u"Bugs\t실패\t검색 결과가 없습니다"_s,
         u"Coverholic\t실패\tHTTP 상태 500"_s},
        {u"en"_s,
         u"Bugs\trejected\trejected by validation: \u00abOther Thing\u00bb by \u00abSomeone Else\u00bb, accuracy "_s,
         u", 70 needed"_s, u"Coverholic\taccepted\taccuracy 82"_s, u"Bugs\tfailed\tno search results"_s,
         u"Coverholic\tfailed\tHTTP status 500"_s},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language.toStdString());
        inLanguage(l.language);
        const CliRun found = run(words);
        ASSERT_EQ(found.code, 0) << found.err.toStdString();
        // The providers may report in any order. Sorting puts Bugs before Coverholic, so the
        // indexes below are certain.
        QStringList lines = found.err.split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        ASSERT_EQ(lines.size(), 2) << found.err.toStdString();
        // The accuracy reached stands between the part checked here and the ending checked next.
        // Its value is left open; what counts is that it is given together with the 70 needed.
        EXPECT_TRUE(lines[0].startsWith(l.rejected)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(l.rejectedEnd)) << lines[0].toStdString();
        EXPECT_EQ(lines[1], l.accepted);
        // Standard output is what it is without the option.
        EXPECT_TRUE(found.out.startsWith(u"Coverholic\t82\t\tThe Marlows\tHush!\n"_s)) << found.out.toStdString();
    }

    // A site that says it has nothing, and one that answers with an error page.
    server.on("GET", "/album", answer(200, u"<p>검색 결과가 없습니다</p>"_s.toUtf8()));
    server.on("GET", "/", answer(500, "oops"));
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language.toStdString());
        inLanguage(l.language);
        const CliRun none = run(words);
        EXPECT_EQ(none.code, 1);
        QStringList lines = none.err.split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        // At least two and not exactly two: a search that found nothing may add lines of its own,
        // as long as they sort after those of the providers.
        ASSERT_GE(lines.size(), 2) << none.err.toStdString();
        EXPECT_EQ(lines[0], l.noResults);
        EXPECT_EQ(lines[1], l.errorPage);
    }
    inLanguage(QString());
}

TEST_F(CliTest, SearchFindsNothing)
{
    // No answer is prepared in this test, so the fake's 404 is what each request gets.
    const CliRun lyrics = run({u"search"_s, u"lyrics"_s, u"--title"_s, u"없는 노래"_s, u"--artist"_s, u"아무도"_s});
    EXPECT_EQ(lyrics.code, 1);
    EXPECT_TRUE(lyrics.out.isEmpty());
    const CliRun artwork =
        run({u"search"_s, u"artwork"_s, u"--title"_s, u"x"_s, u"--artist"_s, u"y"_s, u"--album"_s, u"z"_s});
    EXPECT_EQ(artwork.code, 1);
    // Every request went to the local fake, none elsewhere.
    EXPECT_FALSE(server.requests().isEmpty());
}

// The ordinary writes, each read back through AudioFileTags instead of being believed from the
// exit code, followed by two that have to fail.
TEST_F(CliTest, WriteLyricsAndArtwork)
{
    const QString path = mp3(u"song.mp3"_s);
    const QString textFile = dir.filePath(u"lyrics.txt"_s);
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(u"첫 줄\n둘째 줄\n"_s.toUtf8());
    }
    EXPECT_EQ(run({u"write-lyrics"_s, path, textFile}).code, 0);
    // The line break at the end of the text file is kept, and the input without one in the next
    // write gets none added.
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"첫 줄\n둘째 줄\n"_s);
    EXPECT_EQ(run({u"write-lyrics"_s, path}, u"표준 입력에서"_s.toUtf8()).code, 0);
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"표준 입력에서"_s);

    const QString image = dir.filePath(u"cover.jpg"_s);
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AudioFiles::jpeg(32, 24));
    }
    EXPECT_EQ(run({u"write-artwork"_s, path, image}).code, 0);
    EXPECT_EQ(AudioFileTags::readPictures(path).value_or(QList<QByteArray>()),
              QList<QByteArray>{AudioFiles::jpeg(32, 24)})
        << "a JPEG is stored as it is";
    // --append adds to what is there. The same image counts again, so the file holds two pictures
    // afterwards.
    EXPECT_EQ(run({u"write-artwork"_s, u"--append"_s, path, image}).code, 0);
    EXPECT_EQ(AudioFileTags::readPictures(path).value_or(QList<QByteArray>()).size(), 2);

    // Failures say why and leave the file alone.
    QFile::copy(path, dir.filePath(u"before.mp3"_s));
    const CliRun notAudio = run({u"write-lyrics"_s, textFile, textFile});
    EXPECT_EQ(notAudio.code, 1);
    EXPECT_FALSE(notAudio.err.isEmpty());
    const CliRun notImage = run({u"write-artwork"_s, path, textFile});
    EXPECT_EQ(notImage.code, 1);
    // The copy was made after the successful writes, so equal bytes show that the refused artwork
    // changed nothing. The failed lyrics write was aimed at the text file and not at this one.
    QFile a(path), b(dir.filePath(u"before.mp3"_s));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

// Brings about two real failures: a file system without room for the new copy, and a file that
// belongs to root while another user tries to write it. Setting them up needs root, so the test
// skips where it cannot do that.
TEST_F(CliTest, WritesThatCannotBeMadeSayWhyAndChangeNothing)
{
    const QString cover = dir.filePath(u"cover.jpg"_s);
    {
        // Noise does not compress: a cover of some hundred kilobytes.
        QImage noise(400, 400, QImage::Format_RGB32);
        // The noise comes from a formula and not from a random source, so the cover is the same in
        // each run.
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x ^ y) % 255));
        }
        ASSERT_TRUE(noise.save(cover, "JPEG", 100));
    }
    // A full disk: a small file system of its own, filled but for a few kilobytes.
    const QString mount = dir.filePath(u"small"_s);
    ASSERT_TRUE(QDir().mkdir(mount));
    const QString original = mp3(u"song.mp3"_s);
    // This path leads to a song only inside the shell's own mount table; outside, the folder stays
    // empty.
    const QString onSmall = mount + u"/song.mp3"_s;
    // Run as: sh -c fill MOUNT ORIGINAL yolvi-cli ARGUMENTS...
    const QString fill = u"mount -t tmpfs -o size=4m tmpfs \"$0\" || exit 77; original=$1; shift; "
                         "cp \"$original\" \"$0/song.mp3\"; cat /dev/zero > \"$0/fill\" 2>/dev/null; "
                         "truncate -s -8K \"$0/fill\"; \"$@\"; code=$?; "
                         "cmp -s \"$0/song.mp3\" \"$original\" && echo unchanged; ls -A \"$0\"; exit $code"_s;
    for (const QStringList& write : {QStringList{u"write-artwork"_s, onSmall, cover},
                                     QStringList{u"write-lyrics"_s, onSmall, dir.filePath(u"lyrics.txt"_s)}}) {
        QFile lyrics(dir.filePath(u"lyrics.txt"_s));
        ASSERT_TRUE(lyrics.open(QIODevice::WriteOnly));
        // The script fills the 4 MB file system and then gives 8 KB back, so there is a little
        // room but not enough for these 20000 bytes, nor for the cover.
        lyrics.write(QByteArray(20000, 'a'));
        lyrics.close();
        // unshare gives the shell a mount table of its own, so the rest of the system does not see
        // the small file system, and it goes away with the shell. In the script $0 is the mount
        // point and $1 the original song; after the shift, the remaining words are the yolvi-cli
        // call.
        const CliRun full = run(write, {},
                                {u"env"_s, u"LANGUAGE=en"_s, u"unshare"_s, u"-m"_s, u"--propagation"_s, u"private"_s,
                                 u"sh"_s, u"-c"_s, fill, mount, original});
        // The script gives 77 when its mount fails, which sets that apart from the 1 that
        // yolvi-cli gives for the failure under test.
        if (full.code == 77)
            GTEST_SKIP() << "no private mount here (needs root): " << full.err.toStdString();
        EXPECT_EQ(full.code, 1) << write.first().toStdString() << full.err.toStdString();
        EXPECT_TRUE(full.err.contains(u"no space left"_s)) << full.err.toStdString();
        // The word unchanged is printed only if cmp finds both files equal, and ls -A would list a
        // leftover copy, hidden or not, beside the two expected names.
        EXPECT_EQ(full.out, u"unchanged\nfill\nsong.mp3\n"_s) << "the file is as it was and no copy is left";
    }

    // A file the user may not write, though the folder is theirs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the case of a file of another owner needs root to make it";
    // A temporary folder is open only to its owner at first; with 0755 the other user can pass
    // through it to the folder home.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString home = dir.filePath(u"home"_s);
    ASSERT_TRUE(QDir().mkdir(home));
    // User 65534 owns the folder but not the file, so it could rename a new file into place. The
    // refusal therefore has to come from the rights of the file itself.
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
    const QString rootsFile = home + u"/song.mp3"_s;
    ASSERT_TRUE(QFile::copy(original, rootsFile));
    // The other user has to be able to read the lyrics, or the run would fail for a reason that is
    // not the one under test.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(u"lyrics.txt"_s)).constData(), 0644), 0);
    const CliRun refused =
        run({u"write-lyrics"_s, rootsFile, dir.filePath(u"lyrics.txt"_s)}, {},
            {u"env"_s, u"LANGUAGE=en"_s, u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(u"permission denied"_s)) << refused.err.toStdString();
    QFile a(rootsFile), b(original);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // A copy renamed into place would belong to user 65534, so the owner is checked along with the
    // bytes.
    EXPECT_EQ(QFileInfo(rootsFile).ownerId(), 0u);
}

// Another program (a tag editor) renames its own copy over the file in the moment before the
// write puts its copy in place: that program's file stays, and the write says it was refused.
TEST_F(CliTest, WriteLyricsDoesNotOverwriteAFileRenamedOverItDuringTheSave)
{
    const QString path = mp3(u"song.mp3"_s);
    const QString theirs = dir.filePath(u"theirs.mp3"_s);
    ASSERT_TRUE(QFile::copy(path, theirs));
    // Their file is a copy of the same song with other lyrics, so the lyrics read at the end tell
    // whose file is in place.
    ASSERT_EQ(run({u"write-lyrics"_s, theirs}, u"그들의 가사"_s.toUtf8()).code, 0);
    // LD_PRELOAD loads the racer into yolvi-cli itself, and the two YOLVI_RACE variables hand it
    // the path being saved and the file to rename over it. ASAN_OPTIONS keeps its inherited value
    // and gains an option that lets the address sanitizer start although another library is loaded
    // before it.
    const QStringList racer{u"env"_s,
                            u"LANGUAGE=en"_s,
                            u"LD_PRELOAD=" YOLVI_RENAME_RACER ""_s,
                            u"YOLVI_RACE_TARGET="_s + path,
                            u"YOLVI_RACE_WITH="_s + theirs,
                            u"ASAN_OPTIONS="_s + qEnvironmentVariable("ASAN_OPTIONS") + u":verify_asan_link_order=0"_s};
    const CliRun raced = run({u"write-lyrics"_s, path}, u"우리 가사"_s.toUtf8(), racer);
    EXPECT_EQ(raced.code, 1) << raced.err.toStdString();
    EXPECT_TRUE(raced.err.contains(u"changed by another program"_s)) << raced.err.toStdString();
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"그들의 가사"_s);
    EXPECT_FALSE(QFile::exists(theirs)) << "the other program's rename took place";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({u"cli.conf"_s, u"song.mp3"_s}))
        << "no copy is left behind";

    // Without a race the same write goes through.
    EXPECT_EQ(run({u"write-lyrics"_s, path}, u"우리 가사"_s.toUtf8()).code, 0);
    EXPECT_EQ(AudioFileTags::readLyrics(path).value_or(QString()), u"우리 가사"_s);
}

// A settings path that is no file this user may keep (a pipe, a folder, a device, a missing file
// in another user's folder) is refused before anything opens it, and left as it is.
TEST_F(CliTest, ASettingsPathThatIsNoFileOfThisUserIsRefused)
{
    const QList<RefusedSettingsPath> cases = refusedSettingsPaths(dir);
    ASSERT_FALSE(cases.isEmpty());
    for (const auto& [path, type, reason] : cases) {
        // Called directly and not through run, which would pass the fixture's own settings file
        // instead of the path under test.
        const CliRun refused = runCliProgram(cliProgram(), {u"now"_s}, path);
        EXPECT_EQ(refused.code, 1) << path.toStdString();
        EXPECT_TRUE(refused.err.contains(path) && refused.err.contains(reason)) << refused.err.toStdString();
        // The kind of file is looked up again after the run: a pipe that had become a regular file
        // would show that settings were written in its place.
        EXPECT_EQ(fileTypeAt(path), type) << path.toStdString() << ": never replaced";
    }
}

// Runs once without the player and once with it. The file line shows that the file address
// reported by the player is turned back into a path.
TEST_F(CliTest, NowShowsThePlayersTrack)
{
    // No fake player has joined the bus yet, so the settings name a player that is not there.
    const CliRun absent = run({u"now"_s});
    EXPECT_EQ(absent.code, 1);
    EXPECT_FALSE(absent.err.isEmpty());

    const QString path = mp3(u"song.mp3"_s);
    // From here on a player with the name from the settings file is on the bus, until the end of
    // the test.
    FakeMprisPlayer player(playerName);
    FakeMprisTrack track;
    track.url = QUrl::fromLocalFile(path).toString();
    track.title = u"첫눈"_s;
    track.artist = u"별빛소녀"_s;
    track.album = u"겨울"_s;
    player.setTrack(track);
    player.setPlaybackStatus(u"Playing"_s);
    const CliRun r = run({u"now"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"제목: 첫눈"_s));
    EXPECT_TRUE(r.out.contains(u"아티스트: 별빛소녀"_s));
    EXPECT_TRUE(r.out.contains(u"파일: "_s + path));
}

// The follower goes by the position of a playing track: from 1.0 s there are four seconds until
// the first line, and the test lets that time pass for real.
TEST_F(CliTest, NowFollowsTheLines)
{
    // Early enough that the 1.5 s title card is over before the first line at 5 s.
    followedSong(u"Playing"_s, 1.0);

    QProcess process;
    startCliProgram(process, cliProgram(), {u"now"_s, u"--follow"_s}, config);
    ASSERT_TRUE(process.waitForStarted(10000));
    // Before the first line: blank, blank, the first line; once it is sung: it in the middle.
    const QString before = u"\n \n>  \n하나 & 둘\n"_s;
    // The rows are the line before, the current line behind the marker and the line after. During
    // the first line there is nothing before it, and 셋 comes next.
    const QString during = u"\n \n> 하나 & 둘\n셋\n"_s;
    // Waiting for the later picture is enough, since the output gathered on the way holds the
    // earlier one as well.
    const QString output = readUntil(process, during);
    process.kill();
    process.waitForFinished(5000);
    // The title is printed once for the song and not again with each change of line.
    EXPECT_EQ(output.count(u"제목: 첫눈"_s), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(before)) << output.toStdString();
    EXPECT_TRUE(output.contains(during)) << output.toStdString();
    EXPECT_LT(output.indexOf(before), output.indexOf(during));
}

// Checks both effects of --offset: it shifts which line counts as sung, and it is kept in the
// settings for this file. A positive value brings the lines earlier.
TEST_F(CliTest, NowFollowsWithATimingOffsetThatIsRemembered)
{
    // 4 s in, the first line (at 5 s) is sung once the lines are 1.5 s earlier.
    followedSong(u"Paused"_s, 4.0, false);
    const QString& path = songPath;

    QProcess process;
    startCliProgram(process, cliProgram(), {u"now"_s, u"--follow"_s, u"--offset"_s, u"1500"_s}, config);
    ASSERT_TRUE(process.waitForStarted(10000));
    const QString during = u"\n \n> 하나 & 둘\n셋\n"_s;
    // The player is paused, so time does not bring the line up: only 4.0 s + 1.5 s = 5.5 s gets
    // past its start at 5 s.
    const QString output = readUntil(process, during);
    process.kill();
    process.waitForFinished(5000);
    EXPECT_TRUE(output.contains(during)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"싱크 +1.5초\n"_s)) << output.toStdString();
    // Read after the process was killed, so the offset must have been written while it ran and not
    // on an orderly exit.
    QSettings settings(config, QSettings::IniFormat);
    // The key holds the percent-encoded path, because a plain slash in a QSettings key would
    // separate groups. The value is in milliseconds.
    EXPECT_EQ(settings.value(u"syncOffsets/"_s + QString::fromLatin1(QUrl::toPercentEncoding(path))).toInt(), 1500);

    // An offset is accepted only together with --follow, and it has to be a number.
    EXPECT_EQ(run({u"now"_s, u"--offset"_s, u"100"_s}).code, 2);
    EXPECT_EQ(run({u"now"_s, u"--follow"_s, u"--offset"_s, u"soon"_s}).code, 2);
}

// Reads the follower's standard output until a line read from now on holds the text wanted
// (30 s at most).
QStringList readLinesUntil(QProcess& process, QString& pending, QStringList& lines, const QString& wanted)
{
    // Only lines from this index on count, so a match that an earlier call has read does not
    // satisfy this one.
    const qsizetype from = lines.size();
    for (int waited = 0; waited < 30000; waited += 100) {
        process.waitForReadyRead(100);
        pending += QString::fromUtf8(process.readAllStandardOutput());
        // A read may end in the middle of a line. Only text up to a line break is moved to lines;
        // the rest stays in pending, which belongs to the caller, and is completed by a later read
        // or by the next call.
        for (qsizetype end = pending.indexOf(u'\n'); end >= 0; end = pending.indexOf(u'\n')) {
            lines.append(pending.left(end));
            pending.remove(0, end + 1);
        }
        if (std::any_of(lines.cbegin() + from, lines.cend(), [&](const QString& l) { return l.contains(wanted); }))
            break;
    }
    return lines;
}

// Collects the follower's lines over a change of lyrics and a pause. It then checks the form of
// each object, that neighbours differ, and what the first, the sung and the last one hold.
TEST_F(CliTest, NowFollowsForWaybarOneObjectPerChange)
{
    FakeMprisPlayer& player = followedSong(u"Playing"_s, 2.0);

    QProcess process;
    startCliProgram(process, cliProgram(), {u"now"_s, u"--follow"_s, u"--format"_s, u"waybar"_s}, config);
    ASSERT_TRUE(process.waitForStarted(10000));
    QString pending;
    QStringList lines;
    readLinesUntil(process, pending, lines, u"\"text\":\"하나 & 둘\""_s);
    // Paused only after the sung line has been seen; an earlier pause could fall before that line,
    // and the last object would then hold another text.
    player.setPlaybackStatus(u"Paused"_s);
    readLinesUntil(process, pending, lines, u"\"class\":\"paused\""_s);
    process.kill();
    process.waitForFinished(5000);

    const QString all = lines.join(u'\n');
    QList<QJsonObject> objects;
    for (const QString& line : lines) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Waybar takes one JSON object per line, so each line has to parse by itself.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        const QJsonObject object = document.object();
        for (const char* key : {"text", "alt", "tooltip", "class"})
            EXPECT_TRUE(object.value(QLatin1String(key)).isString()) << key << " in " << line.toStdString();
        objects.append(object);
    }
    // A line only when something changed.
    for (qsizetype i = 1; i < objects.size(); ++i)
        EXPECT_NE(objects[i - 1], objects[i]) << all.toStdString();
    const auto sung = std::find_if(objects.cbegin(), objects.cend(), [](const QJsonObject& o) {
        return o.value(u"text"_s).toString() == u"하나 & 둘"_s;
    });
    ASSERT_NE(sung, objects.cend()) << all.toStdString();
    EXPECT_EQ(sung->value(u"class"_s).toString(), u"playing"_s);
    EXPECT_EQ(sung->value(u"alt"_s).toString(), u"playing"_s);
    // Artist, title and the line that comes next: 셋 follows the one being sung.
    EXPECT_EQ(sung->value(u"tooltip"_s).toString(), u"별빛소녀\n첫눈\n셋"_s);
    // Before the first line: the song stands in for the line, lyrics or not yet.
    EXPECT_EQ(objects.first().value(u"text"_s).toString(), u"별빛소녀 - 첫눈"_s) << all.toStdString();
    EXPECT_EQ(objects.first().value(u"class"_s).toString(), u"no-lyrics"_s) << all.toStdString();
    ASSERT_FALSE(objects.isEmpty());
    // Pausing changes the class but leaves the sung line as the text.
    EXPECT_EQ(objects.last().value(u"class"_s).toString(), u"paused"_s) << all.toStdString();
    EXPECT_EQ(objects.last().value(u"text"_s).toString(), u"하나 & 둘"_s) << all.toStdString();
}

// The plain format gives just the current text, one line per change. head leaves after one or two
// of them, as a reader that closes its end of the pipe would.
TEST_F(CliTest, NowFollowsAsPlainTextAndEndsQuietlyWhenTheReaderLeaves)
{
    followedSong(u"Playing"_s, 3.0);

    // head takes the first line and leaves: the next change finds the pipe closed.
    const CliRun r = runScript(u"\"$0\" now --follow --format plain | head -n 1; echo \"status=${PIPESTATUS[0]}\""_s);
    // This is the code of the echo that ends the script; the follower's own status comes through
    // PIPESTATUS[0] into the output compared next.
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"별빛소녀 - 첫눈\nstatus=0\n"_s) << r.err.toStdString();
    EXPECT_EQ(r.err, QString());

    // Read to the second line: one line of text per change.
    const CliRun two = runScript(u"\"$0\" now --follow --format plain | head -n 2"_s);
    EXPECT_EQ(two.out, u"별빛소녀 - 첫눈\n하나 & 둘\n"_s);

    // --format is refused without --follow, and xml is not one of its values.
    EXPECT_EQ(run({u"now"_s, u"--format"_s, u"plain"_s}).code, 2);
    EXPECT_EQ(run({u"now"_s, u"--follow"_s, u"--format"_s, u"xml"_s}).code, 2);
}

// Whatever the format, a reader that leaves (a bar closed, `| head -1`) ends the follower quietly
// with 0, never by SIGPIPE (status 141).
TEST_F(CliTest, NowFollowEndsQuietlyWhenTheReaderLeavesInEveryFormat)
{
    followedSong(u"Playing"_s, 3.0);
    const struct {
        const char* name;
        QString options;
    } cases[] = {
        {"the lines (the default)", QString()},
        {"plain", u" --format plain"_s},
        {"waybar", u" --format waybar"_s},
    };
    for (const auto& c : cases) {
        // What head reads is thrown away, so the status is the only output left to compare, the
        // same for each format. An empty options string runs the default one.
        const CliRun r = runScript(
            u"\"$0\" now --follow%1 | head -n 1 >/dev/null; echo \"status=${PIPESTATUS[0]}\""_s.arg(c.options));
        // A shell reports a process ended by signal 13, SIGPIPE, as 128 + 13, so any way of dying
        // on the closed pipe would show in this number.
        EXPECT_EQ(r.out, u"status=0\n"_s) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err, QString()) << c.name;
    }
}

// yolvi-cli on a bus of the test's own, where only the test's players are.
CliRun runOnBus(const QString& busAddress, const QStringList& arguments, const QString& config)
{
    // Started here and not through the fixture, because the bus has to change along with the
    // settings: the program finds its session bus through DBUS_SESSION_BUS_ADDRESS.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"YOLVI_CONFIG"_s, config);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, busAddress);
    process.setProcessEnvironment(env);
    process.start(cliProgram(), arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Goes through the rules for choosing a player by adding players and settings step by step. The
// star in the list of players shows the choice, and in most steps the track shown by now confirms
// it. Later steps build on the players already on the bus.
TEST_F(CliTest, PlayersListsThemAndNowFollowsTheOneChosen)
{
    // On the common bus, players of the desktop or of other tests would appear in the list and
    // could be chosen.
    PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    {
        QSettings settings(config, QSettings::IniFormat);
        // SetUp named one player to follow; without that key the program has to choose by itself.
        // The object writes the file when the block ends.
        settings.remove(u"player"_s);
    }
    auto runHere = [&](const QStringList& arguments) { return runOnBus(bus.address(), arguments, config); };
    // On a bus without players there is nothing to list, which counts as a failure and not as an
    // empty success.
    EXPECT_EQ(runHere({u"players"_s}).code, 1);

    auto trackNamed = [](const QString& title) {
        FakeMprisTrack track;
        // The track id has to be a D-Bus object path, which allows digits but no Hangul, so the
        // title goes in as its hash.
        track.trackId = u"/org/yolvi/track/"_s + QString::number(qHash(title));
        track.title = title;
        return track;
    };
    // The name alone makes this player a browser in the list below; nothing in its track says so.
    FakeMprisPlayer browser(u"firefox.instance_1_23"_s, bus.address());
    browser.setTrack(trackNamed(u"광고"_s));
    browser.setPlaybackStatus(u"Playing"_s);
    FakeMprisPlayer music(u"yolvimusic"_s, bus.address());
    music.setTrack(trackNamed(u"첫눈"_s));
    music.setPlaybackStatus(u"Paused"_s);

    // A paused music player wins over a playing browser.
    CliRun r = runHere({u"players"_s});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The star marks the player that is chosen. After the bus name come the status and the
    // player's own name, and the word browser only where it applies.
    EXPECT_EQ(r.out,
              u"  org.mpris.MediaPlayer2.firefox.instance_1_23\tPlaying\tYolvi fake player\tbrowser\n"
              "* org.mpris.MediaPlayer2.yolvimusic\tPaused\tYolvi fake player\n"_s);
    EXPECT_TRUE(runHere({u"now"_s}).out.contains(u"제목: 첫눈"_s));

    // A playing music player over the paused one.
    FakeMprisPlayer other(u"yolviother"_s, bus.address());
    other.setTrack(trackNamed(u"둘째"_s));
    other.setPlaybackStatus(u"Playing"_s);
    r = runHere({u"players"_s});
    EXPECT_TRUE(r.out.contains(u"* org.mpris.MediaPlayer2.yolviother\t"_s)) << r.out.toStdString();
    EXPECT_TRUE(runHere({u"now"_s}).out.contains(u"제목: 둘째"_s));

    // Ignored: never followed; preferred: first in the list wins among the ones playing.
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(u"ignoredPlayers"_s, u"yolviother"_s);
    }
    // With yolviother ignored, the choice is again between the paused music player and the playing
    // browser, and it falls as it did before.
    EXPECT_TRUE(runHere({u"players"_s}).out.contains(u"* org.mpris.MediaPlayer2.yolvimusic\t"_s));
    EXPECT_TRUE(runHere({u"now"_s}).out.contains(u"제목: 첫눈"_s));
    {
        QSettings settings(config, QSettings::IniFormat);
        // An empty value lifts the ignoring, so yolviother can be chosen again in the next step.
        settings.setValue(u"ignoredPlayers"_s, QString());
        // The entry firefox matches the player although its bus name goes on with an instance.
        // Being first in the list, it now wins over yolviother, browser or not, as both are
        // playing.
        settings.setValue(u"preferredPlayers"_s, u"firefox, yolviother"_s);
    }
    r = runHere({u"players"_s});
    EXPECT_TRUE(r.out.contains(u"* org.mpris.MediaPlayer2.firefox.instance_1_23\t"_s)) << r.out.toStdString();
    // The setting "player" still names the one player followed.
    {
        QSettings settings(config, QSettings::IniFormat);
        // Set while the preference for firefox still stands, so a named player outranks it, even a
        // paused one against others that play.
        settings.setValue(u"player"_s, u"yolvimusic"_s);
    }
    EXPECT_TRUE(runHere({u"players"_s}).out.contains(u"* org.mpris.MediaPlayer2.yolvimusic\t"_s));
    EXPECT_TRUE(runHere({u"now"_s}).out.contains(u"제목: 첫눈"_s));
}

// One follower process over two players: the choice has to be made again while it runs, when a
// player's status changes, and not only at its start.
TEST_F(CliTest, NowFollowsThePlayerThatStartedPlayingLast)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isConnected());
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.remove(u"player"_s);
    }
    // The first to join is paused; the later one plays, so it is followed first.
    FakeMprisPlayer early(u"yolviearly"_s, bus.address());
    FakeMprisTrack one;
    one.trackId = u"/org/yolvi/track/1"_s;
    one.title = u"첫눈"_s;
    early.setTrack(one);
    early.setPlaybackStatus(u"Paused"_s);
    FakeMprisPlayer late(u"yolvilate"_s, bus.address());
    FakeMprisTrack two = one;
    two.trackId = u"/org/yolvi/track/2"_s;
    two.title = u"둘째"_s;
    late.setTrack(two);
    late.setPlaybackStatus(u"Playing"_s);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"YOLVI_CONFIG"_s, config);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    process.setProcessEnvironment(env);
    // Not run through runOnBus, which waits for the program to end: a follower goes on until it is
    // killed.
    process.start(cliProgram(), {u"now"_s, u"--follow"_s});
    ASSERT_TRUE(process.waitForStarted(10000));
    QString output;
    // Unlike the fixture's function of this name it keeps the output across calls, because the
    // order of both titles is compared at the end.
    auto readUntil = [&](const QString& wanted) {
        for (int waited = 0; waited < 30000 && !output.contains(wanted); waited += 100) {
            process.waitForReadyRead(100);
            output += QString::fromUtf8(process.readAllStandardOutput());
        }
        return output.contains(wanted);
    };
    // Makes sure that the later player is being followed before the other one starts, so the
    // second title can only come from a switch.
    EXPECT_TRUE(readUntil(u"제목: 둘째"_s)) << output.toStdString();
    // Both play now; the one that started last wins, although it joined the bus first.
    early.setPlaybackStatus(u"Playing"_s);
    EXPECT_TRUE(readUntil(u"제목: 첫눈"_s)) << output.toStdString();
    process.kill();
    process.waitForFinished(5000);
    // Both searches find the first occurrence, so this fails if the follower showed the paused
    // player's track at the start.
    EXPECT_LT(output.indexOf(u"제목: 둘째"_s), output.indexOf(u"제목: 첫눈"_s));
}

} // namespace
