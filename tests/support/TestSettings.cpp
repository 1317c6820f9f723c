#include "support/TestSettings.h"

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

TestSettings::TestSettings()
{
    qputenv("YOLVI_CONFIG", dir_.filePath(u"yolvi-test.conf"_s).toLocal8Bit());
    Settings::reload();
    for (const char* key : {"alsong", "gom", "naverSearch", "naverMusic", "gasazip", "lyricwiki", "utamap",
                            "bugsSearch", "bugsMusic", "bugsImage", "coverholic", "maniadbApi", "maniadbImage",
                            "twitterApi", "twitterMain", "daumApi", "facebookMain", "facebookGraph", "appSite",
                            "me2day", "youtube", "shortener", "connectivity", "help", "lrclib"})
        Settings::setValue(u"services/"_s + QLatin1StringView(key), refusedAddress());
}

TestSettings::~TestSettings()
{
    Settings::reload();
}

QString TestSettings::refusedAddress()
{
    return u"http://127.0.0.1:9"_s;
}
