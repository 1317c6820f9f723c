// The language of the programs' texts, and the English translation being complete.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "platform/Translation.h"

using namespace Qt::StringLiterals;

TEST(TranslationTest, TheDesktopLanguageIsReadAsGettextReadsIt)
{
    const struct {
        const char* name;
        QString language, lcAll, lcMessages, lang;
        QString expected;
    } cases[] = {
        {"Korean LANG", {}, {}, {}, u"ko_KR.UTF-8"_s, u"ko"_s},
        {"English LANG", {}, {}, {}, u"en_US.UTF-8"_s, u"en"_s},
        {"LANGUAGE before LANG", u"ko"_s, {}, {}, u"en_US.UTF-8"_s, u"ko"_s},
        {"LANGUAGE list: its first entry", u"fr_FR:ko"_s, {}, {}, {}, u"fr"_s},
        {"LC_ALL before LC_MESSAGES and LANG", {}, u"ko_KR.UTF-8"_s, u"de_DE.UTF-8"_s, u"en_US"_s, u"ko"_s},
        {"LC_MESSAGES before LANG", {}, {}, u"en_GB.UTF-8"_s, u"ko_KR.UTF-8"_s, u"en"_s},
        {"a modifier", {}, {}, {}, u"ko_KR.UTF-8@euro"_s, u"ko"_s},
        {"the C locale", {}, u"C"_s, {}, u"ko_KR.UTF-8"_s, u"en"_s},
        {"POSIX", {}, {}, {}, u"POSIX"_s, u"en"_s},
        {"C.UTF-8", {}, {}, {}, u"C.UTF-8"_s, u"en"_s},
        {"nothing set", {}, {}, {}, {}, u"en"_s},
        {"an empty LANGUAGE entry is skipped", u":ko"_s, {}, {}, u"en_US"_s, u"en"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translation::desktopLanguage(c.language, c.lcAll, c.lcMessages, c.lang), c.expected) << c.name;
}

// Korean for Korean, a language there is a translation into as it is, English for the rest; the
// setting "language" before the desktop's.
TEST(TranslationTest, TheSettingOverridesAndUntranslatedLanguagesAreEnglish)
{
    EXPECT_TRUE(Translation::translatedLanguages().contains(u"en"_s));
    const struct {
        const char* name;
        QString setting, languageVariable;
        QString expected;
    } cases[] = {
        {"Korean desktop", {}, u"ko_KR.UTF-8"_s, u"ko"_s},
        {"English desktop", {}, u"en_US.UTF-8"_s, u"en"_s},
        {"a desktop language without a translation", {}, u"fr_FR.UTF-8"_s, u"en"_s},
        {"the setting over a Korean desktop", u"en"_s, u"ko_KR.UTF-8"_s, u"en"_s},
        {"the setting over an English desktop", u"ko"_s, u"en_US.UTF-8"_s, u"ko"_s},
        {"a setting without a translation", u"fr"_s, u"ko"_s, u"en"_s},
    };
    const QByteArray saved = qgetenv("LANGUAGE");
    for (const auto& c : cases) {
        if (c.setting.isEmpty())
            Settings::remove(u"language"_s);
        else
            Settings::setValue(u"language"_s, c.setting);
        qputenv("LANGUAGE", c.languageVariable.toUtf8());
        EXPECT_EQ(Translation::chosenLanguage(), c.expected) << c.name;
    }
    qputenv("LANGUAGE", saved);
}

// Every text the programs show goes through the translation and has its English: lupdate over
// the sources adds any text that is not in the committed file as unfinished.
TEST(TranslationTest, EveryTextHasItsEnglishTranslation)
{
    QTemporaryDir dir;
    const QString committed = QStringLiteral(YOLVI_SOURCE_DIR "/translations/yolvi_en.ts");
    const QString updated = dir.filePath(u"yolvi_en.ts"_s);
    ASSERT_TRUE(QFile::copy(committed, updated));
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(YOLVI_LUPDATE),
                  {QStringLiteral(YOLVI_SOURCE_DIR "/src"), u"-ts"_s, updated, u"-source-language"_s, u"ko"_s,
                   u"-target-language"_s, u"en"_s, u"-locations"_s, u"none"_s});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    // Each message's source, its translation and the translation's type.
    struct Message {
        QString source, translation, type;
    };
    QList<Message> messages;
    QFile file(updated);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"message"_s) {
            messages.append(Message{});
        } else if (reader.name() == u"source"_s && !messages.isEmpty()) {
            messages.last().source = reader.readElementText();
        } else if (reader.name() == u"translation"_s && !messages.isEmpty()) {
            messages.last().type = reader.attributes().value(u"type"_s).toString();
            messages.last().translation = reader.readElementText();
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_GT(messages.size(), 100);
    const QRegularExpression placeholder(u"%\\d"_s);
    auto placeholders = [&](const QString& text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        found.sort();
        return found;
    };
    QStringList untranslated;
    QStringList stale;
    for (const Message& message : messages) {
        const QString& source = message.source;
        const QString& type = message.type;
        if (type == u"vanished"_s || type == u"obsolete"_s) {
            stale.append(source);
            continue;
        }
        if (type == u"unfinished"_s || message.translation.isEmpty()) {
            untranslated.append(source);
            continue;
        }
        EXPECT_EQ(placeholders(source), placeholders(message.translation)) << source.toStdString();
        EXPECT_EQ(source.endsWith(u'\n'), message.translation.endsWith(u'\n')) << source.toStdString();
    }
    EXPECT_TRUE(untranslated.isEmpty()) << "texts without English (translations/yolvi_en.ts):\n"
                                        << untranslated.join(u"\n---\n"_s).toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "translations of texts no longer in the sources:\n"
                                 << stale.join(u"\n---\n"_s).toStdString();
}

// The sources are written in Korean: a text given to the translation in English would never be
// shown in Korean.
TEST(TranslationTest, EverySourceTextIsKorean)
{
    QFile file(QStringLiteral(YOLVI_SOURCE_DIR "/translations/yolvi_en.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]"_s);
    int sources = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"source"_s)
            continue;
        const QString source = reader.readElementText();
        ++sources;
        EXPECT_TRUE(hangul.match(source).hasMatch()) << "a source text not in Korean: " << source.toStdString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_GT(sources, 100);
}

namespace {

// Each call (or assignment) that `start` finds in `code`: from the match to its closing
// parenthesis (or, for an assignment, the end of the statement or of the parentheses it stands
// in), over any number of lines.
QStringList spansOf(const QString& code, const QRegularExpression& start)
{
    QStringList spans;
    for (auto it = start.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A call named in a comment is not one.
        const qsizetype lineStart = code.lastIndexOf(u'\n', match.capturedStart()) + 1;
        if (code.mid(lineStart, match.capturedStart() - lineStart).contains(u"//"_s))
            continue;
        int depth = match.captured().endsWith(u'(') ? 1 : 0;
        qsizetype i = match.capturedEnd();
        for (; i < code.size(); ++i) {
            const QChar c = code.at(i);
            if (c == u'"' || c == u'\'') {
                for (++i; i < code.size() && code.at(i) != c; ++i)
                    if (code.at(i) == u'\\')
                        ++i;
            } else if (c == u'/' && code.mid(i, 2) == u"//"_s) {
                i = code.indexOf(u'\n', i);
                if (i < 0)
                    i = code.size();
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth <= 0) {
                // An assignment ends with the parenthesis around it (a default argument).
                if (depth == 0)
                    ++i;
                break;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
        spans.append(code.mid(match.capturedStart(), i - match.capturedStart()));
    }
    return spans;
}

} // namespace

// A text shown to the user without the translation: an English phrase written straight into a
// call that prints or shows it, in the programs' user-facing code, or into a log line, a lyrics
// text's name (which the refusals name) or a provider's reason (which `search --verbose` prints)
// in the layers below, or into the reason of a file write that failed (which write-lyrics and the
// window's alerts show). (A phrase made elsewhere and shown later is not seen here; the tests of
// each program in English see those.) The accounts' and the share panel's log lines are English.
TEST(TranslationTest, NoEnglishPhraseIsShownWithoutTheTranslation)
{
    const QRegularExpression phrase(u"[A-Za-z]{2,} [A-Za-z]{2,}"_s);
    const QRegularExpression word(u"[A-Za-z]{3,}"_s);
    const struct {
        const char* what;
        QStringList folders;
        QRegularExpression start;
        const QRegularExpression& english;
    } cases[] = {
        {"shown",
         {u"app"_s, u"cli"_s, u"signin"_s, u"ui"_s, u"follow"_s, u"social"_s},
         QRegularExpression(
             u"\\b(err|out|usageError|fprintf|fputs|puts|printf|QMessageBox|setText|setToolTip|setWindowTitle|"
             "addAction|setPlaceholderText|QAction|QLabel|QPushButton|QCheckBox|showMessage|setInformativeText|"
             "addButton|setStatusTip|setApplicationDescription|setLastFailure)\\s*\\("_s),
         phrase},
        {"logged, or naming lyrics",
         {u"platform"_s, u"core"_s, u"search"_s, u"providers"_s, u"providers/lyrics"_s, u"providers/artwork"_s,
          u"follow"_s, u"cli"_s},
         QRegularExpression(u"\\b(SystemLog::log|withinCaps|LrcParser::parse|parseBytes)\\s*\\("_s),
         phrase},
        {"a file write's reason",
         {u"platform"_s, u"core"_s, u"follow"_s, u"cli"_s, u"ui"_s},
         QRegularExpression(
             u"(\\b(fail|failWithErrno|abandon)\\s*\\(|(?<![.>\\w])(error_?|reason|lastError_)\\s*=(?!=)\\s*|"
             "\\w+Reason\\([^)]*\\)\\s*(const\\s*)?\\{\\s*return\\b)"_s),
         word},
        {"a provider's reason",
         {u"search"_s, u"providers"_s, u"providers/lyrics"_s, u"providers/artwork"_s},
         QRegularExpression(u"(\\b(noteOutcomeReason|setOutcomeReason)\\s*\\(|\\breason\\s*=(?!=)\\s*)"_s),
         word},
    };
    // The texts given to the translation.
    const QRegularExpression translated(u"\\b(tr|translate|QT_TRANSLATE_NOOP)\\s*\\("
                                        u"\\s*(\"(?:[^\"\\\\]|\\\\.)*\"\\s*,\\s*)?(\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+"_s);
    const QRegularExpression literal(u"\"((?:[^\"\\\\]|\\\\.)*)\""_s);
    const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]"_s);
    for (const auto& c : cases) {
        QStringList files;
        for (const QString& folder : c.folders) {
            const QDir dir(QStringLiteral(YOLVI_SOURCE_DIR "/src/") + folder);
            for (const QString& name : dir.entryList({u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDir::Name))
                files.append(dir.filePath(name));
        }
        ASSERT_GT(files.size(), 10) << c.what;
        QStringList found;
        for (const QString& path : files) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
            const QString code = QString::fromUtf8(file.readAll());
            for (QString span : spansOf(code, c.start)) {
                span.remove(translated);
                for (auto it = literal.globalMatch(span); it.hasNext();) {
                    const QString text = it.next().captured(1);
                    if (c.english.match(text).hasMatch() && !hangul.match(text).hasMatch())
                        found.append(QFileInfo(path).fileName() + u": "_s + span.simplified().left(160));
                }
            }
        }
        found.removeDuplicates();
        EXPECT_TRUE(found.isEmpty()) << "English " << c.what << " without tr():\n" << found.join(u'\n').toStdString();
    }
}

// A Korean text written as a plain string in the programs' user-facing code never reaches an
// English reader translated: every Korean text shown goes through tr() (whose texts are plain
// "..." literals). A Korean string literal there is only something compared with what a page or
// the user gave (a "==" or a contains() on its line).
TEST(TranslationTest, NoKoreanTextIsShownWithoutTheTranslation)
{
    const QStringList folders{u"app"_s, u"cli"_s, u"signin"_s, u"ui"_s, u"follow"_s, u"social"_s};
    const QRegularExpression literal(u"(?:\\bu|QStringLiteral\\()\"((?:[^\"\\\\]|\\\\.)*)\""_s);
    const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]"_s);
    QStringList found;
    int files = 0;
    for (const QString& folder : folders) {
        const QDir dir(QStringLiteral(YOLVI_SOURCE_DIR "/src/") + folder);
        for (const QString& name : dir.entryList({u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << name.toStdString();
            ++files;
            int number = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++number;
                if (line.trimmed().startsWith(u"//"_s) || line.contains(u"=="_s) || line.contains(u"contains("_s))
                    continue;
                for (auto it = literal.globalMatch(line); it.hasNext();) {
                    const QString text = it.next().captured(1);
                    if (hangul.match(text).hasMatch())
                        found.append(folder + u'/' + name + u':' + QString::number(number) + u": "_s + text);
                }
            }
        }
    }
    ASSERT_GT(files, 40);
    EXPECT_TRUE(found.isEmpty()) << "Korean shown without tr():\n" << found.join(u'\n').toStdString();
}
