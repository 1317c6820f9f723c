// `yolvi-cli lock` and `unlock` against the running window, as a user runs them from a terminal.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRun.h"
#include "support/RunningInstance.h"
#include "support/YolviProgram.h"
#include "ui/BusInterface.h"

using namespace Qt::StringLiterals;

namespace {

TEST(LockCommandTest, LocksAndUnlocksTheRunningWindowOfItsSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(u"yolvi.conf"_s);
    const QString service = BusInterface::serviceNameFor(config);
    YolviProgram yolvi(config, {{u"player"_s, u"yolvinobody"_s}});
    ASSERT_TRUE(
        YolviProgram::waitUntil([&] { return RunningInstance::property(service, u"Locked"_s).has_value(); }, 20000));
    EXPECT_EQ(RunningInstance::property(service, u"Locked"_s)->toBool(), false);

    // Each command's effect on the window, in turn; locking twice is no error.
    const struct {
        const char* command;
        bool locked;
    } steps[] = {{"lock", true}, {"lock", true}, {"unlock", false}};
    for (const auto& step : steps) {
        const CliRun r = runCliProgram(cliProgram(), {QString::fromLatin1(step.command)}, config);
        EXPECT_EQ(r.code, 0) << step.command << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QString()) << step.command;
        EXPECT_EQ(RunningInstance::property(service, u"Locked"_s)->toBool(), step.locked) << step.command;
    }
    EXPECT_EQ(RunningInstance::visible(service), true);

    // Another settings file: no window of its own runs, and this one stays as it is.
    const QString other = dir.filePath(u"other.conf"_s);
    for (const char* command : {"lock", "unlock"}) {
        const CliRun r = runCliProgram(cliProgram(), {QString::fromLatin1(command)}, other);
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_TRUE(r.err.contains(u"실행 중인 Yolvi 창이 없습니다"_s)) << r.err.toStdString();
    }
    EXPECT_EQ(RunningInstance::property(service, u"Locked"_s)->toBool(), false);

    const CliRun extra = runCliProgram(cliProgram(), {u"lock"_s, u"now"_s}, config);
    EXPECT_EQ(extra.code, 2);
    const CliRun help = runCliProgram(cliProgram(), {u"unlock"_s, u"--help"_s}, config);
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(u"yolvi-cli unlock"_s)) << help.out.toStdString();
}

} // namespace
