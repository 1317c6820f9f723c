/*
 * Runs the settings store against a real INI file in a temporary folder, chosen through the
 * YOLVI_CONFIG variable. Both the environment and the store belong to the whole process, so the
 * fixture changes the variable first and then calls reload() to make the store follow it, before
 * and after each test. The tests write through Settings and check what comes back, directly, after
 * another reload() or from the file itself. They also pin down the fallbacks for service
 * addresses, time limits and keys, and concurrent use.
 */
#include "platform/Settings.h"
#include "platform/SystemLog.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Points the settings at a fresh file for one test and back afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, so it can't write
        // to whatever file was in use before.
        ASSERT_TRUE(dir.isValid());
        previous = qgetenv("YOLVI_CONFIG");
        // Nothing here creates the folder "sub", so the store has to make it on the first write
        // for the checks on the file to pass.
        path = dir.filePath(u"sub/yolvi-test.conf"_s);
        qputenv("YOLVI_CONFIG", path.toLocal8Bit());
        Settings::reload();
    }
    void TearDown() override
    {
        qputenv("YOLVI_CONFIG", previous);
        // Comes after the variable is put back, so the store has left the temporary file before
        // the folder goes.
        Settings::reload();
    }

    // Removes the folder with its files when the fixture object is destroyed, which is after
    // TearDown.
    QTemporaryDir dir;
    QByteArray previous;
    QString path;
};

} // namespace

TEST_F(SettingsTest, WritesEveryChangeToTheFileAtOnce)
{
    EXPECT_EQ(Settings::fileName(), path);
    // No file exists yet, so the key is absent and the caller's own default, 400, comes back.
    EXPECT_FALSE(Settings::contains(u"sizX"_s));
    EXPECT_EQ(Settings::value(u"sizX"_s, 400).toInt(), 400);

    Settings::setValue(u"sizX"_s, 512);
    Settings::setValue(u"shareFormat"_s, u"%artist% - %title% ♪"_s);
    {
        // The block ends this reader before the next change, and the check after remove() opens a
        // new one.
        QSettings onDisk(path, QSettings::IniFormat);
        EXPECT_EQ(onDisk.value(u"sizX"_s).toInt(), 512);
        EXPECT_EQ(onDisk.value(u"shareFormat"_s).toString(), u"%artist% - %title% ♪"_s);
    }
    Settings::remove(u"sizX"_s);
    {
        QSettings onDisk(path, QSettings::IniFormat);
        EXPECT_FALSE(onDisk.contains(u"sizX"_s));
    }
    // After the reload the text has to come from the file, which shows that the percent signs and
    // the non-ASCII note survive the round trip.
    Settings::reload();
    EXPECT_EQ(Settings::value(u"shareFormat"_s).toString(), u"%artist% - %title% ♪"_s);
}

TEST_F(SettingsTest, ReloadFollowsTheEnvironment)
{
    // Goes into the first file, so that its absence after the switch shows that reload() replaces
    // the values and doesn't merge the two files.
    Settings::setValue(u"alphaValue"_s, 0.5);
    const QString other = dir.filePath(u"other.conf"_s);
    qputenv("YOLVI_CONFIG", other.toLocal8Bit());
    Settings::reload();
    EXPECT_EQ(Settings::fileName(), other);
    EXPECT_FALSE(Settings::contains(u"alphaValue"_s));
}

TEST_F(SettingsTest, DefaultsToTheXdgConfigFolder)
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("YOLVI_CONFIG");
    // With YOLVI_CONFIG unset the path is built from this variable, and the temporary folder keeps
    // the test off the user's own settings.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    Settings::reload();
    EXPECT_EQ(Settings::fileName(), dir.filePath(u"yolvi/yolvi.conf"_s));
    qputenv("XDG_CONFIG_HOME", xdg);
}

TEST_F(SettingsTest, ServicesHaveDefaultsAndTakeOnlyWebAddresses)
{
    const std::pair<QString, QString> defaults[] = {
        {u"alsong"_s, u"http://lyrics.alsong.co.kr"_s},
        {u"gom"_s, u"http://newlyrics.gomtv.com"_s},
        {u"naverSearch"_s, u"http://music.search.naver.com"_s},
        {u"bugsImage"_s, u"http://image.bugsm.co.kr"_s},
        {u"twitterApi"_s, u"https://api.twitter.com"_s},
        {u"shortener"_s, u"https://www.googleapis.com"_s},
        {u"me2day"_s, u"https://me2day.net"_s},
        {u"appSite"_s, u"https://yolvi.net"_s},
        {u"help"_s, u"http://yolvi.net/help"_s},
    };
    for (const auto& [key, expected] : defaults)
        EXPECT_EQ(Settings::service(key), expected) << key.toStdString();
    // An unknown name yields an empty text, not an error; QString compares null and empty as
    // equal, so either would pass.
    EXPECT_EQ(Settings::service(u"noSuchService"_s), QString());

    const std::pair<QString, QString> configured[] = {
        {u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080"_s},
        {u"http://127.0.0.1:8080///"_s, u"http://127.0.0.1:8080"_s},
        {u"https://mirror.example/help/"_s, u"https://mirror.example/help"_s},
        // A value that is no web address leaves the service out, never the public host.
        {u"file:///etc/passwd"_s, QString()},
        {u"ftp://127.0.0.1"_s, QString()},
        {u"javascript:alert(1)"_s, QString()},
        {u"127.0.0.1:8080"_s, QString()},
        {u"http://"_s, QString()},
        {u"http://a b"_s, QString()},
        {u"http://h/?x=1"_s, QString()},
        // An empty value is no value: the built-in address.
        {u""_s, u"http://lyrics.alsong.co.kr"_s},
    };
    QStringList logged;
    // The sink holds a reference to the local list, so it must be taken out before this function
    // returns.
    SystemLog::setSink([&logged](const QString& line) { logged.append(line); });
    for (const auto& [value, expected] : configured) {
        // The setting's name is the service's name with "services/" before it.
        Settings::setValue(u"services/alsong"_s, value);
        EXPECT_EQ(Settings::service(u"alsong"_s), expected) << value.toStdString();
        // Asked a second time to show that a repeated request gives the same answer and adds no
        // log line: the seven refused values make fourteen requests, yet one line is expected.
        EXPECT_EQ(Settings::service(u"alsong"_s), expected) << value.toStdString();
    }
    // Stands before the ASSERT below, which returns on failure and would otherwise leave the sink
    // pointing at a dead list.
    SystemLog::setSink({});
    // One line a run names the setting, however often the service is asked for.
    ASSERT_EQ(logged.size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_TRUE(logged.first().contains(u"services/alsong"_s)) << logged.first().toStdString();
}

TEST_F(SettingsTest, DeadlineIsTwentyFiveSecondsUnlessAPositiveNumberIsSet)
{
    EXPECT_EQ(Settings::deadlineMs(), 25000);
    // A number stored as text counts too, so "1500" gives 1500, while 0 and a word fall back to
    // 25000.
    const QList<QPair<QVariant, int>> configured = {{4000, 4000}, {u"1500"_s, 1500}, {0, 25000}, {u"later"_s, 25000}};
    for (const auto& [value, expected] : configured) {
        Settings::setValue(u"services/deadlineMs"_s, value);
        EXPECT_EQ(Settings::deadlineMs(), expected) << value.toString().toStdString();
    }
}

TEST_F(SettingsTest, KeysAreEmptyUnlessConfigured)
{
    EXPECT_EQ(Settings::key(u"twitterKey"_s), QString());
    // key() looks under "keys/", as service() looks under "services/", but has no built-in value
    // to fall back on.
    Settings::setValue(u"keys/twitterKey"_s, u"abc123"_s);
    EXPECT_EQ(Settings::key(u"twitterKey"_s), u"abc123"_s);
}

TEST_F(SettingsTest, RequestTimeOutIsTwentySecondsUnlessAPositiveNumberIsSet)
{
    EXPECT_EQ(Settings::requestTimeoutMs(), 20000);
    const QList<QPair<QVariant, int>> configured = {
        {1500, 1500}, {u"2500"_s, 2500}, {0, 20000}, {-1, 20000}, {u"soon"_s, 20000}, {u""_s, 20000},
    };
    for (const auto& [value, expected] : configured) {
        Settings::setValue(u"services/timeoutMs"_s, value);
        EXPECT_EQ(Settings::requestTimeoutMs(), expected) << value.toString().toStdString();
    }
}

TEST_F(SettingsTest, IsSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 40; ++i) {
                // The thread number is part of the key, so the 6 x 40 = 240 keys are distinct and
                // each has one known final value whatever order the threads run in.
                const QString key = u"t%1/k%2"_s.arg(t).arg(i);
                Settings::setValue(key, i);
                // The results of these two reads are dropped; they are here to run alongside the
                // writes of other threads.
                Settings::value(key);
                Settings::service(u"gom"_s);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Makes the check below read the file, where a write lost between threads would show.
    Settings::reload();
    for (int t = 0; t < 6; ++t) {
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(Settings::value(u"t%1/k%2"_s.arg(t).arg(i)).toInt(), i);
    }
}
