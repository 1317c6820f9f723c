#pragma once

#include <QString>

// The language of the programs' texts. The texts are written in Korean and translated with Qt's
// translator from the compiled Qt Linguist files (translations/yolvi_<language>.ts): Korean for
// a Korean desktop, else the desktop's language when there is a translation into it, else
// English. The setting "language" ("ko", "en", ...) overrides the desktop's.
namespace Translation {

// The language the desktop asks for, as gettext reads it: the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set, cut to its language code ("ko_KR.UTF-8" ->
// "ko"); "C" and "POSIX" are English, nothing set is English.
QString desktopLanguage(const QString& language, const QString& lcAll, const QString& lcMessages, const QString& lang);
// The language in use: the setting "language" when set, else desktopLanguage of this process's
// environment; "ko" or a language there is a translation into, else "en".
QString chosenLanguage();
// The languages there is a translation into ("en", ...), from the compiled files.
QStringList translatedLanguages();
// Loads the translation of chosenLanguage into the application (nothing for Korean). Once, after
// the QCoreApplication exists and before any text is made.
void install();
// Loads the translation into a language now ("ko" takes every translation away), for tests.
bool installLanguage(const QString& language);

} // namespace Translation
