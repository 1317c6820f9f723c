// The settings file of the window program `yolvi`: a path that is no file it may keep is refused
// before anything opens it, and settings that cannot be written are said once and never written
// as a partial file over one that was removed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/RefusedSettingsPaths.h"
#include "support/YolviProgram.h"

using namespace Qt::StringLiterals;

namespace {

const QString absent = u"음악 플레이어를 실행하여 주십시오"_s;

} // namespace

TEST(SettingsFileProgram, APathThatIsNoFileOfThisUserIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QList<RefusedSettingsPath> cases = refusedSettingsPaths(dir);
    ASSERT_FALSE(cases.isEmpty());
    for (const RefusedSettingsPath& c : cases) {
        QProcess yolvi;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"YOLVI_CONFIG"_s, c.path);
        yolvi.setProcessEnvironment(environment);
        yolvi.start(YolviProgram::program(), {});
        const bool ended = yolvi.waitForFinished(20000);
        if (!ended) {
            yolvi.kill();
            yolvi.waitForFinished();
        }
        EXPECT_TRUE(ended) << c.path.toStdString();
        EXPECT_EQ(yolvi.exitCode(), 1) << c.path.toStdString();
        const QString err = QString::fromUtf8(yolvi.readAllStandardError());
        EXPECT_TRUE(err.contains(c.path) && err.contains(c.reason)) << err.toStdString();
        EXPECT_EQ(fileTypeAt(c.path), c.type) << c.path.toStdString() << ": never replaced";
    }
}

// The window's refusal of a settings path, in the desktop's language; the language setting cannot
// count, since the file is not read.
TEST(SettingsFileProgram, TheRefusalIsInTheDesktopLanguage)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"folder.conf"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        const char* language;
        QString expected;
    } cases[] = {
        {"en", u"yolvi: the settings file %1 is not a regular file; it is neither read nor replaced\n"_s},
        {"ko", u"yolvi: 설정 파일 %1 은 일반 파일이 아니어서 읽지도 바꾸지도 않습니다\n"_s},
    };
    for (const auto& c : cases) {
        QProcess yolvi;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"YOLVI_CONFIG"_s, folder);
        environment.insert(u"LANGUAGE"_s, QString::fromLatin1(c.language));
        yolvi.setProcessEnvironment(environment);
        yolvi.start(YolviProgram::program(), {});
        ASSERT_TRUE(yolvi.waitForFinished(20000)) << c.language;
        EXPECT_EQ(yolvi.exitCode(), 1) << c.language;
        EXPECT_EQ(QString::fromUtf8(yolvi.readAllStandardError()), c.expected.arg(folder)) << c.language;
    }
}

// The settings file is removed while the window runs: quitting (by SIGTERM, as 종료) does not
// write a file of only its width and position in its place, and says why.
TEST(SettingsFileProgram, AFileRemovedWhileRunningIsNotWrittenBackInPart)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    YolviProgram yolvi(config, {{u"player"_s, u"yolvinoplayer"_s}});
    ASSERT_GE(yolvi.waitFor(3, absent), 0) << yolvi.dump().toStdString();
    ASSERT_TRUE(QFile::remove(config));
    yolvi.process().terminate();
    ASSERT_TRUE(yolvi.process().waitForFinished(20000));
    EXPECT_EQ(yolvi.process().exitCode(), 0);
    yolvi.readOutput();
    EXPECT_FALSE(QFile::exists(config)) << "a file with only the keys written since";
    EXPECT_EQ(yolvi.messages().filter(u"이 프로그램 실행 중에 지워졌습니다"_s).size(), 1)
        << yolvi.messages().join(u'\n').toStdString();
}

// The settings file cannot be written (immutable): the window says so once, however many
// settings it then fails to keep.
TEST(SettingsFileProgram, SettingsThatCannotBeWrittenAreSaidOnce)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(u"yolvi.conf"_s);
    YolviProgram yolvi(config, {{u"player"_s, u"yolvinoplayer"_s}});
    ASSERT_GE(yolvi.waitFor(3, absent), 0) << yolvi.dump().toStdString();
    QProcess chattr;
    chattr.start(u"chattr"_s, {u"+i"_s, config});
    if (!chattr.waitForFinished(10000) || chattr.exitCode() != 0)
        GTEST_SKIP() << "no immutable files here: " << chattr.readAllStandardError().toStdString();
    const QByteArray before = [&] {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    yolvi.process().terminate();
    const bool ended = yolvi.process().waitForFinished(20000);
    QProcess::execute(u"chattr"_s, {u"-i"_s, config});
    ASSERT_TRUE(ended);
    yolvi.readOutput();
    EXPECT_EQ(yolvi.messages().filter(u"설정을 "_s + config + u" 에 저장할 수 없습니다"_s).size(), 1)
        << yolvi.messages().join(u'\n').toStdString();
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
