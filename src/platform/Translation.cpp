/*
 * Works out which language the programs' texts appear in and keeps the matching Qt translator
 * installed. A setting or the environment is cut to a bare code, checked against the compiled
 * files, and handed to the loader. One translator, shared by every call, is held here and replaced
 * whole on each change.
 */
#include "platform/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace Translation {

namespace {

// Where the build puts the compiled translations.
const QString translationFolder = u":/yolvi/i18n"_s;

QString languageCode(const QString& locale)
{
    // LANGUAGE may be a colon-separated list, of which the first entry counts.
    QString code = locale.section(u':', 0, 0);
    // Cutting comes before the comparison below, so "C.UTF-8" becomes "c" and then "en", and
    // "pt-BR" becomes "pt".
    for (const QChar end : {u'_', u'.', u'@', u'-'})
        code = code.section(end, 0, 0);
    code = code.toLower();
    if (code.isEmpty() || code == u"c"_s || code == u"posix"_s)
        return u"en"_s;
    return code;
}

std::unique_ptr<QTranslator>& installed()
{
    // QCoreApplication does not take ownership of an installed translator, so it has to be kept
    // alive here.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString desktopLanguage(const QString& language, const QString& lcAll, const QString& lcMessages, const QString& lang)
{
    for (const QString& value : {language, lcAll, lcMessages, lang}) {
        // An empty first entry counts as unset: ":ko" is passed over and the next variable is
        // looked at.
        if (!value.section(u':', 0, 0).isEmpty())
            return languageCode(value);
    }
    return u"en"_s;
}

QStringList translatedLanguages()
{
    QStringList languages;
    const QStringList files = QDir(translationFolder).entryList({u"yolvi_*.qm"_s}, QDir::Files, QDir::Name);
    // "yolvi_" is 6 characters and ".qm" is 3, hence the 9: "yolvi_en.qm" has 11, so 2 are taken
    // from position 6, giving "en".
    for (const QString& file : files)
        languages.append(file.mid(6, file.size() - 9));
    return languages;
}

QString chosenLanguage()
{
    // A settings file the program refuses to open gives no setting.
    const QString setting =
        Settings::problem().isEmpty() ? Settings::value(u"language"_s).toString().trimmed() : QString();
    // A setting wins even when there is no translation into it: the result is then English, not
    // the desktop's language.
    const QString language = !setting.isEmpty()
        ? languageCode(setting)
        : desktopLanguage(qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                          qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG"));
    if (language == u"ko"_s || translatedLanguages().contains(language))
        return language;
    return u"en"_s;
}

bool installLanguage(const QString& language)
{
    std::unique_ptr<QTranslator>& translator = installed();
    // The old translator goes before the new one loads, so a failed load leaves the Korean texts
    // showing.
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    // The texts are written in Korean.
    if (language == u"ko"_s)
        return true;
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(translationFolder + u"/yolvi_"_s + language + u".qm"_s))
        return false;
    QCoreApplication::installTranslator(loaded.get());
    // Moving the pointer leaves the object where it is, so the address just given to Qt stays
    // valid.
    translator = std::move(loaded);
    return true;
}

void install()
{
    installLanguage(chosenLanguage());
}

} // namespace Translation
