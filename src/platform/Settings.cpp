#include "platform/Settings.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <memory>
#include <mutex>

#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

std::mutex settingsMutex;
std::unique_ptr<QSettings> store;

QString configFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("YOLVI_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/yolvi/yolvi.conf"_s;
}

// Callers hold settingsMutex.
QSettings& settings()
{
    if (!store)
        store = std::make_unique<QSettings>(configFilePath(), QSettings::IniFormat);
    return *store;
}

const QHash<QString, QString>& serviceDefaults()
{
    static const QHash<QString, QString> defaults = {
        {u"alsong"_s, u"http://lyrics.alsong.co.kr"_s},
        {u"gom"_s, u"http://newlyrics.gomtv.com"_s},
        {u"naverSearch"_s, u"http://music.search.naver.com"_s},
        {u"naverMusic"_s, u"http://music.naver.com"_s},
        {u"gasazip"_s, u"http://www.gasazip.com"_s},
        {u"lyricwiki"_s, u"http://lyrics.wikia.com"_s},
        {u"utamap"_s, u"http://www.utamap.com"_s},
        {u"bugsSearch"_s, u"http://search.bugs.co.kr"_s},
        {u"bugsMusic"_s, u"http://music.bugs.co.kr"_s},
        {u"bugsImage"_s, u"http://image.bugsm.co.kr"_s},
        {u"coverholic"_s, u"http://www.coverholic.com"_s},
        {u"maniadbApi"_s, u"http://www.maniadb.com"_s},
        {u"maniadbImage"_s, u"http://www.maniadb.com"_s},
        {u"twitterApi"_s, u"https://api.twitter.com"_s},
        {u"twitterMain"_s, u"https://twitter.com"_s},
        {u"daumApi"_s, u"https://apis.daum.net"_s},
        {u"facebookMain"_s, u"https://www.facebook.com"_s},
        {u"facebookGraph"_s, u"https://graph.facebook.com"_s},
        {u"appSite"_s, u"https://yolvi.net"_s},
        {u"me2day"_s, u"https://me2day.net"_s},
        {u"youtube"_s, u"http://www.youtube.com"_s},
        {u"shortener"_s, u"https://www.googleapis.com"_s},
        {u"connectivity"_s, u"http://www.apple.com"_s},
        {u"help"_s, u"http://yolvi.net/help"_s},
        {u"lrclib"_s, u"https://lrclib.net"_s},
    };
    return defaults;
}

// A configured address is used only when it is a plain http or https address with a host.
bool isWebAddress(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty()
        && !url.hasQuery() && !url.hasFragment();
}

} // namespace

QVariant Settings::value(const QString& key, const QVariant& defaultValue)
{
    std::lock_guard lock(settingsMutex);
    return settings().value(key, defaultValue);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(settingsMutex);
    QSettings& s = settings();
    s.setValue(key, value);
    s.sync();
}

void Settings::remove(const QString& key)
{
    std::lock_guard lock(settingsMutex);
    QSettings& s = settings();
    s.remove(key);
    s.sync();
}

bool Settings::contains(const QString& key)
{
    std::lock_guard lock(settingsMutex);
    return settings().contains(key);
}

QString Settings::service(const QString& key)
{
    const QString setting = u"services/"_s + key;
    QString configured = value(setting).toString().trimmed();
    if (configured.isEmpty())
        return serviceDefaults().value(key);
    while (configured.endsWith(u'/'))
        configured.chop(1);
    if (isWebAddress(configured))
        return configured;
    // Anything else (a typo, a file: path, a script) leaves the service out: a setting made to
    // point somewhere must never send the request to the public host instead. Said once a run.
    static std::mutex loggedMutex;
    static QSet<QString> logged;
    {
        std::lock_guard lock(loggedMutex);
        if (logged.contains(setting))
            return QString();
        logged.insert(setting);
    }
    SystemLog::log(u"The setting %1 is not an http or https address; that service is not asked."_s.arg(setting));
    return QString();
}

QString Settings::key(const QString& name)
{
    return value(u"keys/"_s + name).toString();
}

int Settings::requestTimeoutMs()
{
    constexpr int defaultTimeoutMs = 20000;
    const int configured = value(u"services/timeoutMs"_s, defaultTimeoutMs).toInt();
    return configured > 0 ? configured : defaultTimeoutMs;
}

int Settings::deadlineMs()
{
    constexpr int defaultDeadlineMs = 25000;
    const int configured = value(u"services/deadlineMs"_s, defaultDeadlineMs).toInt();
    return configured > 0 ? configured : defaultDeadlineMs;
}

QString Settings::fileName()
{
    std::lock_guard lock(settingsMutex);
    return settings().fileName();
}

void Settings::reload()
{
    std::lock_guard lock(settingsMutex);
    if (store)
        store->sync();
    store.reset();
}
