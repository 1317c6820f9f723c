// The manual pages, in Korean (the source) and in English: each reads without a warning from man
// (what lintian checks) and has its whatis entry, the two say the same options, and every command
// that yolvi-cli lists in its help has its entry.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/CliRun.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList pages{u"yolvi.1"_s, u"yolvi-cli.1"_s, u"yolvi-signin.1"_s};
// The folders of the pages: English, then the Korean sources.
const QStringList languages{u"data/man"_s, u"data/man/ko"_s};

QString pagePath(const QString& folder, const QString& page)
{
    return QStringLiteral(YOLVI_SOURCE_DIR "/") + folder + u'/' + page;
}

QString pageText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct ToolRun {
    int code = -1;
    QString out, err;
};

ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    env.insert(u"MANWIDTH"_s, u"80"_s);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(ManPageTest, EveryPageReadsWithoutAWarningInBothLanguages)
{
    for (const QString& folder : languages) {
        for (const QString& page : pages) {
            const QString path = pagePath(folder, page);
            const std::string name = (folder + u'/' + page).toStdString();
            ASSERT_TRUE(QFile::exists(path)) << name;
            const ToolRun shown = runTool(u"man"_s, {u"--warnings"_s, u"-l"_s, u"-Tutf8"_s, path});
            EXPECT_EQ(shown.code, 0) << name;
            EXPECT_EQ(shown.err.toStdString(), std::string()) << name;
            EXPECT_FALSE(shown.out.trimmed().isEmpty()) << name;
            // The name and the one-line summary that apropos and lintian read.
            const ToolRun whatis = runTool(u"lexgrog"_s, {path});
            const QString program = page.chopped(2);
            EXPECT_TRUE(whatis.out.contains(u": \""_s + program + u" - "_s))
                << name << ": " << whatis.out.toStdString();
        }
    }
}

// The Korean page is the source; the English one says the same: the same sections and entries
// and the same options.
TEST(ManPageTest, TheEnglishPagesSayWhatTheKoreanOnesSay)
{
    const QRegularExpression option(u"\\\\-\\\\-[a-z][a-z-]*"_s);
    // The options a page names, sorted, one text.
    const auto options = [&option](const QString& text) {
        QStringList found;
        for (auto it = option.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        found.removeDuplicates();
        found.sort();
        return found.join(u' ').toStdString();
    };
    for (const QString& page : pages) {
        const QString english = pageText(pagePath(languages.at(0), page));
        const QString korean = pageText(pagePath(languages.at(1), page));
        ASSERT_FALSE(korean.isEmpty()) << page.toStdString();
        for (const QString& macro : {u"\n.SH "_s, u"\n.TP"_s, u"\n.PP"_s})
            EXPECT_EQ(english.count(macro), korean.count(macro)) << page.toStdString() << " " << macro.toStdString();
        EXPECT_EQ(options(english), options(korean)) << page.toStdString();
    }
}

TEST(ManPageTest, EveryCommandOfYolviCliHasItsEntry)
{
    const QTemporaryDir home;
    const CliRun help = runCliProgram(cliProgram(), {u"--help"_s}, home.filePath(u"yolvi.conf"_s));
    ASSERT_EQ(help.code, 0) << help.err.toStdString();
    // The command list: "  name ..." lines (not the options).
    const QRegularExpression listed(u"^  ([a-z][a-z-]+)\\b"_s, QRegularExpression::MultilineOption);
    QStringList commands;
    for (auto it = listed.globalMatch(help.out); it.hasNext();)
        commands.append(it.next().captured(1));
    ASSERT_GE(commands.size(), 10) << help.out.toStdString();
    for (const QString& folder : languages) {
        const QString text = pageText(pagePath(folder, u"yolvi-cli.1"_s));
        for (const QString& command : commands) {
            // An entry names its command in bold: ".B name" or ".BR name ...".
            const QRegularExpression entry(u"^\\.BR? (.*[ \"])?"_s + QRegularExpression::escape(command)
                                               + u"([ \"]|$)"_s,
                                           QRegularExpression::MultilineOption);
            EXPECT_TRUE(entry.match(text).hasMatch())
                << folder.toStdString() << "/yolvi-cli.1 has no entry for the command " << command.toStdString();
        }
    }
}
