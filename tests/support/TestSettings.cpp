/*
 * Points the process at a settings file in a temporary folder, then stores a refused address for
 * each listed service and a keychain name holding the process id; tests overwrite the keys they
 * need afterwards.
 */
#include "support/TestSettings.h"

#include <QCoreApplication>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

TestSettings::TestSettings()
{
    qputenv("YOLVI_CONFIG", dir_.filePath(u"yolvi-test.conf"_s).toLocal8Bit());
    Settings::reload();
    // A service left out of this list gets no refused address here; "alsong" becomes
    // services/alsong.
    for (const char* key :
         {"alsong",      "gom",          "naverSearch",  "naverMusic",    "gasazip",    "lyricwiki",    "utamap",
          "bugsSearch",  "bugsMusic",    "bugsImage",    "coverholic",    "maniadbApi", "maniadbImage", "twitterApi",
          "twitterMain", "daumApi",      "facebookMain", "facebookGraph", "appSite",    "me2day",       "youtube",
          "shortener",   "connectivity", "help",         "lrclib"})
        Settings::setValue(u"services/"_s + QLatin1StringView(key), refusedAddress());
    // The test keyring is shared by every test process of a run: each keeps to its own entries.
    Settings::setValue(u"keychainService"_s, u"yolvi-test-%1"_s.arg(QCoreApplication::applicationPid()));
}

TestSettings::~TestSettings()
{
    // The folder still exists here: dir_ is destroyed, removing it, only after this body.
    Settings::reload();
}

QString TestSettings::refusedAddress()
{
    return u"http://127.0.0.1:9"_s;
}
