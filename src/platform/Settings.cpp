#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileName.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

std::mutex settingsMutex;
std::unique_ptr<QSettings> store;
// The values of a run whose file is not written: the file may not be used, or it was removed or
// replaced by something that is not a file while the program ran.
std::optional<QVariantMap> memoryOnly;
std::function<void(const QString&)> writeFailureHandler;
bool writeFailureTold = false;
// Moved after every change, under settingsMutex; read without it.
std::atomic<quint64> changes{0};

QString configFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("YOLVI_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/yolvi/yolvi.conf"_s;
}

// What the path names now: a regular file (with its identity), nothing, or something else.
struct FileState {
    enum Kind { File, Missing, Other } kind = Missing;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileState& other) const
    {
        return kind == other.kind && device == other.device && inode == other.inode
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState fileState(const QString& path)
{
    struct stat info {};
    if (::stat(FileName::encode(path).constData(), &info) != 0)
        return {errno == ENOENT ? FileState::Missing : FileState::Other};
    if (!S_ISREG(info.st_mode))
        return {FileState::Other};
    return {FileState::File, info.st_dev, info.st_ino, info.st_mtim};
}

// What the file was when it was last read or written.
FileState known;

// What is said about a settings file that may not be used or kept, in the language in use.
const char* const notAFileText =
    QT_TRANSLATE_NOOP("Settings", "설정 파일 %1 은 일반 파일이 아니어서 읽지도 바꾸지도 않습니다");
const char* const unreadableText = QT_TRANSLATE_NOOP("Settings", "설정 파일 %1 을 읽을 수 없습니다: %2");
const char* const notAFolderText =
    QT_TRANSLATE_NOOP("Settings", "설정 파일 %1 을 만들 수 없습니다: %2 은 폴더가 아닙니다");
const char* const othersFolderText =
    QT_TRANSLATE_NOOP("Settings", "설정 파일 %1 이 없고, 그 폴더 %2 은 다른 사용자의 것이어서 거기에 만들지 않습니다");
const char* const removedText = QT_TRANSLATE_NOOP(
    "Settings",
    "설정 파일 %1 이 프로그램 실행 중에 지워졌습니다; 그 설정만 담긴 파일이 원래 파일의 자리를 차지하지 "
    "않도록, 지금부터 바꾼 설정은 저장하지 않습니다");
const char* const replacedText = QT_TRANSLATE_NOOP(
    "Settings", "설정 파일 %1 이 일반 파일이 아닌 것으로 바뀌었습니다; 지금부터 바꾼 설정은 저장하지 않습니다");
const char* const notSavedText =
    QT_TRANSLATE_NOOP("Settings", "설정을 %1 에 저장할 수 없습니다 (%2); 지금 바꾼 것은 프로그램이 끝나면 사라집니다");
const char* const notWritableText = QT_TRANSLATE_NOOP("Settings", "쓸 수 없는 파일입니다");
const char* const notSettingsText = QT_TRANSLATE_NOOP("Settings", "설정 파일이 아닙니다");

QString text(const char* source)
{
    return QCoreApplication::translate("Settings", source);
}

QString checkedPath(const QString& path)
{
    const QByteArray encoded = FileName::encode(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return text(notAFileText).arg(path);
        return QString();
    }
    if (errno != ENOENT)
        return text(unreadableText).arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // A file that is to be made: the nearest folder that exists must be this user's, or another
    // user could put anything in its place.
    QString folder = QFileInfo(path).absolutePath();
    while (::stat(FileName::encode(folder).constData(), &info) != 0 && errno == ENOENT && folder != u"/"_s)
        folder = QFileInfo(folder).absolutePath();
    if (!S_ISDIR(info.st_mode))
        return text(notAFolderText).arg(path, folder);
    if (info.st_uid != ::geteuid())
        return text(othersFolderText).arg(path, folder);
    return QString();
}

void tellWriteFailure(const QString& reason)
{
    if (writeFailureTold)
        return;
    writeFailureTold = true;
    SystemLog::log(reason);
    if (writeFailureHandler)
        writeFailureHandler(reason);
}

// Callers hold settingsMutex. Never a QSettings on a path that may not be used: opening a pipe
// would wait for ever, and writing would rename a new file over a device.
QSettings& settings()
{
    if (!store) {
        const QString path = configFilePath();
        if (!checkedPath(path).isEmpty() && !memoryOnly)
            memoryOnly = QVariantMap();
        store = std::make_unique<QSettings>(memoryOnly ? QString() : path, QSettings::IniFormat);
        known = fileState(path);
    }
    return *store;
}

// Callers hold settingsMutex. Whether a change may be written into the file now: it must still be
// the file that was read (another program's edit in place is merged by the sync), not gone (a
// file with only this run's changes would take the place of the user's settings) and not
// replaced by something that is not a file. When not, the values of the run stay in memory.
bool mayWrite()
{
    if (memoryOnly)
        return false;
    const QString path = configFilePath();
    const FileState now = fileState(path);
    const bool gone = known.kind == FileState::File && now.kind == FileState::Missing;
    if (!gone && now.kind != FileState::Other)
        return true;
    QSettings& s = settings();
    QVariantMap values;
    for (const QString& key : s.allKeys())
        values.insert(key, s.value(key));
    memoryOnly = values;
    store.reset();
    tellWriteFailure(text(gone ? removedText : replacedText).arg(path));
    return false;
}

// Callers hold settingsMutex: flushes the change and says once when it could not be kept.
void syncChecked(QSettings& s)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        tellWriteFailure(
            text(notSavedText)
                .arg(configFilePath(), text(s.status() == QSettings::AccessError ? notWritableText : notSettingsText)));
    known = fileState(configFilePath());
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
        {u"bluesky"_s, u"https://bsky.social"_s},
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
    QSettings& s = settings();
    if (memoryOnly)
        return memoryOnly->value(key, defaultValue);
    return s.value(key, defaultValue);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(settingsMutex);
    settings();
    if (!mayWrite()) {
        memoryOnly->insert(key, value);
        ++changes;
        return;
    }
    QSettings& s = settings();
    s.setValue(key, value);
    syncChecked(s);
    ++changes;
}

void Settings::remove(const QString& key)
{
    std::lock_guard lock(settingsMutex);
    settings();
    if (!mayWrite()) {
        // A group goes with everything under it, as in the file.
        const QString prefix = key + u'/';
        for (auto it = memoryOnly->begin(); it != memoryOnly->end();)
            it = it.key() == key || it.key().startsWith(prefix) ? memoryOnly->erase(it) : std::next(it);
        ++changes;
        return;
    }
    QSettings& s = settings();
    s.remove(key);
    syncChecked(s);
    ++changes;
}

bool Settings::contains(const QString& key)
{
    std::lock_guard lock(settingsMutex);
    QSettings& s = settings();
    if (memoryOnly)
        return memoryOnly->contains(key);
    return s.contains(key);
}

QString Settings::problem()
{
    return checkedPath(configFilePath());
}

void Settings::setWriteFailureHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard lock(settingsMutex);
    writeFailureHandler = std::move(handler);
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
    SystemLog::log(
        QCoreApplication::translate("Settings", "설정 %1 은 http 나 https 주소가 아니어서 그 서비스에는 묻지 않습니다.")
            .arg(setting));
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
    return configFilePath();
}

void Settings::reload()
{
    std::lock_guard lock(settingsMutex);
    if (store && !memoryOnly)
        store->sync();
    store.reset();
    memoryOnly.reset();
    writeFailureTold = false;
    ++changes;
}

quint64 Settings::generation()
{
    return changes.load();
}
