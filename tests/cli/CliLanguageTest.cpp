// yolvi-cli in the desktop's language: Korean for Korean, English otherwise, the setting first.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "support/AudioFiles.h"
#include "support/CliRun.h"
#include "support/RefusedSettingsPaths.h"

using namespace Qt::StringLiterals;

namespace {

// Runs yolvi-cli once under the given locale variables and settings file, with input on its
// standard input; the rest of the environment is inherited. An exit that is not normal, such as a
// crash, is reported as -1, which matches none of the codes the tests expect.
CliRun runIn(const QMap<QString, QString>& variables, const QStringList& arguments, const QString& config,
             const QByteArray& input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The machine's own locale must not leak in. LANGUAGE goes too, because it outranks the others
    // and would decide the cases that do not set it.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    // Inserted last, so the config passed here wins over an inherited YOLVI_CONFIG.
    environment.insert(u"YOLVI_CONFIG"_s, config);
    process.setProcessEnvironment(environment);
    process.start(cliProgram(), arguments);
    process.waitForStarted(10000);
    process.write(input);
    // Closing the channel gives the program its end of file; a command that reads its input to the
    // end would otherwise wait until the 30 s limit.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Each case runs the help and an unknown command and expects one language in both. The order under
// test is the language setting first, then LANGUAGE, LC_ALL and LANG, with English when nothing is
// set or the language has no translation.
TEST(CliLanguageTest, HelpAndErrorsFollowTheDesktopLanguageAndTheSetting)
{
    QTemporaryDir dir;
    // Never written, so the cases that use it run without a language setting; the other two files
    // hold only that setting.
    const QString plain = dir.filePath(u"plain.conf"_s);
    const QString english = dir.filePath(u"english.conf"_s);
    const QString korean = dir.filePath(u"korean.conf"_s);
    // The temporary QSettings writes its file when it is destroyed at the end of the statement,
    // before any run reads it.
    QSettings(english, QSettings::IniFormat).setValue(u"language"_s, u"en"_s);
    QSettings(korean, QSettings::IniFormat).setValue(u"language"_s, u"ko"_s);
    const struct {
        const char* name;
        QMap<QString, QString> variables;
        QString config;
        bool english;
    } cases[] = {
        {"LANG Korean", {{u"LANG"_s, u"ko_KR.UTF-8"_s}}, plain, false},
        {"LANG English", {{u"LANG"_s, u"en_US.UTF-8"_s}}, plain, true},
        {"LANG French, no translation", {{u"LANG"_s, u"fr_FR.UTF-8"_s}}, plain, true},
        {"nothing set", {}, plain, true},
        {"LC_ALL before LANG", {{u"LC_ALL"_s, u"ko_KR.UTF-8"_s}, {u"LANG"_s, u"en_US.UTF-8"_s}}, plain, false},
        {"LANGUAGE before LC_ALL", {{u"LANGUAGE"_s, u"en"_s}, {u"LC_ALL"_s, u"ko_KR.UTF-8"_s}}, plain, true},
        {"the setting English on a Korean desktop", {{u"LANG"_s, u"ko_KR.UTF-8"_s}}, english, true},
        {"the setting Korean on an English desktop", {{u"LANG"_s, u"en_US.UTF-8"_s}}, korean, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun help = runIn(c.variables, {u"--help"_s}, c.config);
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith(c.english ? u"Usage: yolvi-cli <command>"_s : u"사용법: yolvi-cli <명령>"_s))
            << help.out.left(80).toStdString();
        const CliRun unknown = runIn(c.variables, {u"frobnicate"_s}, c.config);
        EXPECT_EQ(unknown.code, 2);
        // Compared whole, so a stray line or a message half in the other language fails.
        EXPECT_EQ(unknown.err,
                  c.english ? u"yolvi-cli: Unknown command: frobnicate\nHelp: yolvi-cli --help\n"_s
                            : u"yolvi-cli: 알 수 없는 명령입니다: frobnicate\n도움말: yolvi-cli --help\n"_s);
    }
}

// In English every command's help and usage error reads English: no Korean but in the examples
// of Korean lyrics.
TEST(CliLanguageTest, EveryCommandSpeaksEnglish)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    const QStringList commands{u"fingerprint"_s,  u"normalize"_s,     u"match"_s, u"synced"_s,  u"search"_s,
                               u"write-lyrics"_s, u"write-artwork"_s, u"now"_s,   u"players"_s, u"publish"_s,
                               u"romanize"_s,     u"compose"_s,       u"login"_s, u"share"_s,   u"logout"_s};
    // Matches runs of precomposed Hangul syllables, so each match is a whole word that can be
    // looked up among the allowed examples.
    const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]+"_s);
    const QStringList examples{u"달빛이"_s, u"종로"_s};
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const CliRun help = runIn({{u"LANG"_s, u"en_US.UTF-8"_s}}, {command, u"--help"_s}, config);
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith(u"Usage: yolvi-cli "_s + command)) << help.out.toStdString();
        // A Korean word outside the examples fails here and is named in the message; a help text
        // without any Hangul never enters the loop and passes.
        for (auto it = hangul.globalMatch(help.out); it.hasNext();) {
            const QString word = it.next().captured();
            EXPECT_TRUE(examples.contains(word)) << word.toStdString();
        }
        // None of the commands knows this option, so each reaches its usage error, which has to
        // exit with 2 and point at the command's own help rather than at the general one.
        const CliRun wrong = runIn({{u"LANG"_s, u"en_US.UTF-8"_s}}, {command, u"--frobnicate"_s}, config);
        EXPECT_EQ(wrong.code, 2);
        EXPECT_FALSE(hangul.match(wrong.err).hasMatch()) << wrong.err.toStdString();
        EXPECT_TRUE(wrong.err.contains(u"Help: yolvi-cli "_s + command + u" --help"_s)) << wrong.err.toStdString();
    }
}

// What yolvi-cli says of a settings file it may not use, in each language.
TEST(CliLanguageTest, TheSettingsFileIsSpokenOfInTheDesktopLanguage)
{
    QTemporaryDir dir;
    const QString folder = settingsFolderIn(dir);
    ASSERT_FALSE(folder.isEmpty());
    // The folder is passed where the settings file belongs, so each run has to refuse it. Only the
    // language changes between the cases, and each brings its own expected text.
    for (const FolderRefusal& c : folderRefusals(u"yolvi-cli"_s, folder)) {
        const CliRun refused = runIn({{u"LANGUAGE"_s, QString::fromLatin1(c.language)}}, {u"now"_s}, folder);
        EXPECT_EQ(refused.code, 1) << c.language;
        EXPECT_EQ(refused.err, c.expected) << c.language;
    }
}

// What the Mastodon and Bluesky accounts refuse before anything is sent, in each language: a
// server address, a handle, a password that is no app password.
TEST(CliLanguageTest, TheAccountsRefusalsAreInTheDesktopLanguage)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    // Arguments and input are shared by both languages. The expected texts are searched for inside
    // the error output, so a case may give a whole line, as the first does, or only the sentence
    // that matters.
    const struct {
        const char* what;
        QStringList arguments;
        QByteArray input;
        QString english, korean;
    } cases[] = {
        {"a plain http server",
         {u"login"_s, u"mastodon"_s, u"--instance"_s, u"http://mastodon.example"_s},
         {},
         u"yolvi-cli: The server address cannot be used: http://mastodon.example (only the host of an https address "
         u"is taken, e.g. https://mastodon.social)\n"_s,
         u"yolvi-cli: 서버 주소를 쓸 수 없습니다: http://mastodon.example (https 주소의 호스트만 받습니다, 예: "
         u"https://mastodon.social)\n"_s},
        {"a handle that is no name",
         {u"login"_s, u"bluesky"_s, u"--handle"_s, u"not a handle"_s},
         "abcd-2345-efgh-6789\n",
         u"Not a valid handle: not a handle"_s,
         u"핸들이 올바르지 않습니다: not a handle"_s},
        {"the account password",
         {u"login"_s, u"bluesky"_s, u"--handle"_s, u"yolvi.bsky.social"_s},
         "correct horse battery\n",
         u"This is not an app password (xxxx-xxxx-xxxx-xxxx). The account password is never sent."_s,
         u"앱 비밀번호가 아닙니다 (xxxx-xxxx-xxxx-xxxx). 계정 비밀번호는 보내지 않습니다."_s},
        {"a plain http service",
         {u"login"_s, u"bluesky"_s, u"--handle"_s, u"yolvi.bsky.social"_s, u"--service"_s, u"http://pds.example"_s},
         "abcd-2345-efgh-6789\n",
         u"The server address cannot be used: http://pds.example"_s,
         u"서버 주소를 쓸 수 없습니다: http://pds.example"_s},
    };
    // Without a quantifier: one Hangul syllable anywhere in the English output is enough to fail.
    const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun english = runIn({{u"LANGUAGE"_s, u"en"_s}}, c.arguments, config, c.input);
        // Code 1 and not the 2 of a usage error: the command line is well formed, and it is the
        // content of a value that is refused.
        EXPECT_EQ(english.code, 1);
        EXPECT_TRUE(english.err.contains(c.english)) << english.err.toStdString();
        EXPECT_FALSE(hangul.match(english.err).hasMatch()) << english.err.toStdString();
        const CliRun korean = runIn({{u"LANGUAGE"_s, u"ko"_s}}, c.arguments, config, c.input);
        EXPECT_EQ(korean.code, 1);
        EXPECT_TRUE(korean.err.contains(c.korean)) << korean.err.toStdString();
    }
}

// What write-lyrics and write-artwork say of a file they cannot write, in each language: the
// reason from the tag writer and from the file replacement, the file named in it.
TEST(CliLanguageTest, FileWritesThatFailSayWhyInTheDesktopLanguage)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    // A real audio file with a second name (a hard link), which a replacement would split.
    const QString linked = dir.filePath(u"linked.mp3"_s);
    ASSERT_TRUE(AudioFiles::make(linked, GeneratedAudio{}));
    ASSERT_EQ(
        ::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.filePath(u"second.mp3"_s)).constData()), 0);
    const QString notes = dir.filePath(u"notes.txt"_s);
    {
        // The inner block closes the file at its end, so the bytes are on disk before the program
        // opens it.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not audio\n");
    }
    // A folder named like an audio file: the extension alone must not get it past the check for a
    // regular file.
    const QString folder = dir.filePath(u"folder.mp3"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString cover = dir.filePath(u"cover.jpg"_s);
    {
        QFile file(cover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AudioFiles::jpeg(32, 32));
    }
    QFile audio(linked);
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    // Taken before any run and compared at the end, so a write that reports failure but still
    // changes the tags is caught.
    const QByteArray before = audio.readAll();
    audio.close();
    // The path goes in for %1, so the comparison also proves that the message names the file that
    // was refused.
    const QString links = u"%1 has other names (hard links) that would keep the old contents; it is left as it is"_s;
    const QString linksKorean = u"%1 에는 예전 내용이 남게 될 다른 이름(하드 링크)이 있어 그대로 두었습니다"_s;
    const struct {
        const char* what;
        QStringList arguments;
        QString english, korean;
    } cases[] = {
        {"lyrics into a file with two names",
         {u"write-lyrics"_s, linked},
         u"yolvi-cli: cannot save the lyrics: "_s + links.arg(linked),
         u"yolvi-cli: 가사를 저장할 수 없습니다: "_s + linksKorean.arg(linked)},
        {"artwork into a file with two names",
         {u"write-artwork"_s, linked, cover},
         u"yolvi-cli: cannot save the artwork: "_s + links.arg(linked),
         u"yolvi-cli: 앨범 아트를 저장할 수 없습니다: "_s + linksKorean.arg(linked)},
        {"lyrics into a text file",
         {u"write-lyrics"_s, notes},
         u"yolvi-cli: cannot save the lyrics: %1 is not an audio file this program can tag"_s.arg(notes),
         u"yolvi-cli: 가사를 저장할 수 없습니다: %1 은 이 프로그램이 태그를 쓸 수 있는 오디오 파일이 아닙니다"_s.arg(
             notes)},
        {"lyrics into a folder",
         {u"write-lyrics"_s, folder},
         u"yolvi-cli: cannot save the lyrics: %1 is not a regular file"_s.arg(folder),
         u"yolvi-cli: 가사를 저장할 수 없습니다: %1 은 일반 파일이 아닙니다"_s.arg(folder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // LANG=C names no language to translate into, and the program is expected to speak English
        // then.
        const CliRun english = runIn({{u"LANG"_s, u"C"_s}}, c.arguments, config, "new lyrics\n");
        EXPECT_EQ(english.code, 1);
        // Equality covers the whole error output: the reason, one line end and nothing before or
        // after them.
        EXPECT_EQ(english.err, c.english + u'\n');
        const CliRun korean = runIn({{u"LANG"_s, u"ko_KR.UTF-8"_s}}, c.arguments, config, "새 가사\n");
        EXPECT_EQ(korean.code, 1);
        EXPECT_EQ(korean.err, c.korean + u'\n');
    }
    // Opened anew after the earlier close, so the bytes come from whatever file has the name now,
    // even if a run had put another one in its place.
    ASSERT_TRUE(audio.open(QIODevice::ReadOnly));
    EXPECT_EQ(audio.readAll(), before) << "the file is as it was";
}
