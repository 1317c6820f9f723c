#include "support/TestSettings.h"

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

TestSettings::TestSettings()
{
    qputenv("YOLVI_CONFIG", dir_.filePath(u"yolvi-test.conf"_s).toLocal8Bit());
    Settings::reload();
}

TestSettings::~TestSettings()
{
    Settings::reload();
}
