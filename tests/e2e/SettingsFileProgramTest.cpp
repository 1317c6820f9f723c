// The settings file of the window program `yolvi`: a path that is no file it may keep is refused
// before anything opens it, and settings that cannot be written are said once and never written
// as a partial file over one that was removed.

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/RefusedSettingsPaths.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;

namespace {

const QString absent = u"음악 플레이어를 실행하여 주십시오"_s;

// How a run of `yolvi` that should end by itself ended.
struct Ended {
    bool ended = false;
    int code = -1;
    QString err;
};

// `yolvi` started offscreen with its settings at `config`, and the language when given, until it
// ends by itself (20 s at most; then it is killed).
Ended runUntilItEnds(const QString& config, const QString& language = {})
{
    QProcess yolvi;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"YOLVI_CONFIG"_s, config);
    if (!language.isEmpty())
        environment.insert(u"LANGUAGE"_s, language);
    yolvi.setProcessEnvironment(environment);
    yolvi.start(YolviProgram::program(), {});
    const bool ended = yolvi.waitForFinished(20000);
    if (!ended) {
        yolvi.kill();
        yolvi.waitForFinished();
    }
    return {ended, yolvi.exitCode(), QString::fromUtf8(yolvi.readAllStandardError())};
}

class SettingsFileProgram : public ::testing::Test {
protected:
    // The window started with its settings file at `config` and no player to follow, until it
    // shows its prompt.
    bool startWindow()
    {
        yolvi.emplace(config, QMap<QString, QString>{{u"player"_s, u"yolvinoplayer"_s}});
        return yolvi->waitFor(3, absent) >= 0;
    }

    QTemporaryDir dir;
    QString config = dir.filePath(u"yolvi.conf"_s);
    std::optional<YolviProgram> yolvi;
};

} // namespace

TEST_F(SettingsFileProgram, APathThatIsNoFileOfThisUserIsRefusedAndLeftAsItIs)
{
    const QList<RefusedSettingsPath> cases = refusedSettingsPaths(dir);
    ASSERT_FALSE(cases.isEmpty());
    for (const RefusedSettingsPath& c : cases) {
        const Ended run = runUntilItEnds(c.path);
        EXPECT_TRUE(run.ended) << c.path.toStdString();
        EXPECT_EQ(run.code, 1) << c.path.toStdString();
        EXPECT_TRUE(run.err.contains(c.path) && run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(fileTypeAt(c.path), c.type) << c.path.toStdString() << ": never replaced";
    }
}

// The window's refusal of a settings path, in the desktop's language; the language setting cannot
// count, since the file is not read.
TEST_F(SettingsFileProgram, TheRefusalIsInTheDesktopLanguage)
{
    const QString folder = settingsFolderIn(dir);
    ASSERT_FALSE(folder.isEmpty());
    for (const FolderRefusal& c : folderRefusals(u"yolvi"_s, folder)) {
        const Ended run = runUntilItEnds(folder, QString::fromLatin1(c.language));
        ASSERT_TRUE(run.ended) << c.language;
        EXPECT_EQ(run.code, 1) << c.language;
        EXPECT_EQ(run.err, c.expected) << c.language;
    }
}

// The settings file is removed while the window runs: quitting (by SIGTERM, as 종료) does not
// write a file of only its width and position in its place, and says why.
TEST_F(SettingsFileProgram, AFileRemovedWhileRunningIsNotWrittenBackInPart)
{
    ASSERT_TRUE(startWindow()) << yolvi->dump().toStdString();
    ASSERT_TRUE(QFile::remove(config));
    yolvi->process().terminate();
    ASSERT_TRUE(yolvi->process().waitForFinished(20000));
    EXPECT_EQ(yolvi->process().exitCode(), 0);
    yolvi->readOutput();
    EXPECT_FALSE(QFile::exists(config)) << "a file with only the keys written since";
    EXPECT_EQ(yolvi->messages().filter(u"이 프로그램 실행 중에 지워졌습니다"_s).size(), 1)
        << yolvi->messages().join(u'\n').toStdString();
}

// The settings file cannot be written (immutable): the window says so once, however many
// settings it then fails to keep.
TEST_F(SettingsFileProgram, SettingsThatCannotBeWrittenAreSaidOnce)
{
    ASSERT_TRUE(startWindow()) << yolvi->dump().toStdString();
    QProcess chattr;
    chattr.start(u"chattr"_s, {u"+i"_s, config});
    if (!chattr.waitForFinished(10000) || chattr.exitCode() != 0)
        GTEST_SKIP() << "no immutable files here: " << chattr.readAllStandardError().toStdString();
    const QByteArray before = [&] {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    yolvi->process().terminate();
    const bool ended = yolvi->process().waitForFinished(20000);
    QProcess::execute(u"chattr"_s, {u"-i"_s, config});
    ASSERT_TRUE(ended);
    yolvi->readOutput();
    EXPECT_EQ(yolvi->messages().filter(u"설정을 "_s + config + u" 에 저장할 수 없습니다"_s).size(), 1)
        << yolvi->messages().join(u'\n').toStdString();
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
