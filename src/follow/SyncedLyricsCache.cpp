/*
 * Keeps one JSON file per track in each of two folders, one for lookup answers and one for
 * rejected lines, named by a hash of the track's identity. A write builds the JSON object, then
 * holds a process-wide mutex while it replaces the file and trims the folder by modification time.
 * Reading an answer parses the file, checks the format number and the track stored inside, and
 * rebuilds the record; an answer that fails a check is deleted. Reads take no lock and rely on
 * files being replaced whole. Nothing but the mutex lives on between calls: the setting and the
 * folders are worked out anew each time.
 */
#include "follow/SyncedLyricsCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utime.h>

#include "core/Song.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// Raised when what an entry holds changes, so that an older program's entries read as none.
constexpr int entryFormat = 1;

// Serialises this process's writes and evictions; other processes may still race, which costs
// at most an entry.
std::mutex& writeMutex()
{
    // A function-local static is created once, on first use, even when several threads arrive
    // together. It is not recursive, so code holding it must not call store(), storeNone() or
    // reject().
    static std::mutex mutex;
    return mutex;
}

QString cacheRoot()
{
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    // The base directory specification ignores a relative path.
    const QString base = !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + u"/.cache"_s;
    return base + u"/yolvi"_s;
}

// What names the track inside an entry, checked on every read so that an entry is only ever
// the track's own.
QJsonArray identity(const Song& song)
{
    // The order and number of these fields are part of the disk format: key() hashes this array
    // and reads compare it whole, so changing it orphans the existing entries. A missing text
    // becomes an empty one, so a track without an album and one with an empty album are the same
    // track.
    const std::optional<QUrl> file = song.location();
    return {file ? file->toString(QUrl::FullyEncoded) : QString(), song.name().value_or(QString()),
            song.artist().value_or(QString()), song.album().value_or(QString())};
}

// A record that names no track (no file, no title) has no entry: it would share one with every
// other such record.
bool namesATrack(const Song& song)
{
    return song.location() || !song.name().value_or(QString()).isEmpty();
}

QString entryPath(const QString& folder, const QString& key)
{
    // The key is hexadecimal, so it needs no escaping as a file name. The suffix must match the
    // filter in evict(), or entries would escape the bounds.
    return folder + u'/' + key + u".json"_s;
}

std::optional<QJsonObject> readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Checked before reading, so an oversized file is never loaded; one of exactly maxEntryBytes
    // still passes. The read below is capped as well, in case the file grows in between.
    if (file.size() > SyncedLyricsCache::maxEntryBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(SyncedLyricsCache::maxEntryBytes));
    // Text that does not parse gives a null document, which fails here just as an array at the top
    // level does.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool writeObject(const QString& folder, const QString& key, const QJsonObject& object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The size is tested before anything is touched on disk, so an object that is too large leaves
    // the earlier entry as it was.
    if (bytes.size() > SyncedLyricsCache::maxEntryBytes || !QDir().mkpath(folder))
        return false;
    // Written beside the entry under another name and renamed over it once complete.
    QSaveFile file(entryPath(folder, key));
    // The chain stops at the first failure. Without commit() the temporary file is discarded and
    // the old entry stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Marks an entry as just used, for the eviction of the least recently used.
void touch(const QString& path)
{
    ::utime(QFile::encodeName(path).constData(), nullptr);
}

// Removes the entries used longest ago until the folder is within both bounds.
void evict(const QString& folder, int maxEntries, qint64 maxBytes)
{
    QFileInfoList entries = QDir(folder).entryInfoList({u"*.json"_s}, QDir::Files | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.size();
    if (entries.size() <= maxEntries && total <= maxBytes)
        return;
    // Oldest first. In the answers folder find() renews the time on each hit; rejected() does not,
    // so rejections are ordered by their last write.
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    qsizetype count = entries.size();
    for (const QFileInfo& entry : entries) {
        if (count <= maxEntries && total <= maxBytes)
            break;
        // The totals fall only when a file is really gone, so one that cannot be deleted makes the
        // loop go on to the next oldest. With 2003 small files and a limit of 2000, the three
        // oldest go.
        if (QFile::remove(entry.filePath())) {
            --count;
            total -= entry.size();
        }
    }
}

QJsonValue number(float value)
{
    // JSON has no NaN: a line without a time is written as null.
    return std::isfinite(value) ? QJsonValue(double(value)) : QJsonValue();
}

// An absent value or one of another type reads as none, while an empty string stays a value;
// store() keeps the same distinction by leaving absent texts out.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The record of a found entry; none when it is not one as store() writes it.
std::optional<Candidate> recordOf(const QJsonObject& object)
{
    Candidate record;
    record.source = optionalText(object, u"source"_s);
    record.name = optionalText(object, u"name"_s);
    record.artist = optionalText(object, u"artist"_s);
    record.album = optionalText(object, u"album"_s);
    record.lyricsString = optionalText(object, u"lyricsString"_s);
    // store() writes a source for every found answer, even an empty one, so an object without it
    // was not written by store().
    if (!record.source)
        return std::nullopt;
    // Returns before the line checks, because store() writes no times or lines for an
    // instrumental.
    if (object.value(u"instrumental"_s).toBool(false)) {
        record.instrumental = true;
        return record;
    }
    const QJsonValue sync = object.value(u"sync"_s);
    const QJsonValue lines = object.value(u"lines"_s);
    // Times and lines are parallel lists: time i belongs to line i. Unequal lengths would pair
    // them wrongly, so the whole entry is refused.
    if (!sync.isArray() || !lines.isArray() || sync.toArray().size() != lines.toArray().size()
        || sync.toArray().isEmpty())
        return std::nullopt;
    QList<float> times;
    QStringList texts;
    for (const QJsonValue time : sync.toArray()) {
        if (!time.isDouble() && !time.isNull())
            return std::nullopt;
        // The reverse of number(): null becomes NaN again, so an untimed line keeps its place in
        // the list.
        times.append(time.isNull() ? std::numeric_limits<float>::quiet_NaN() : float(time.toDouble()));
    }
    for (const QJsonValue text : lines.toArray()) {
        if (!text.isString())
            return std::nullopt;
        texts.append(text.toString());
    }
    record.sync = times;
    record.lyricsArray = texts;
    // Word times and translations, line for line, where the lyrics had any.
    const QJsonValue words = object.value(u"words"_s);
    // Absent words are fine, but words of the wrong shape or count refuse the whole entry instead
    // of being dropped.
    if (!words.isUndefined()) {
        if (!words.isArray() || words.toArray().size() != texts.size())
            return std::nullopt;
        QList<QList<LyricWord>> lineWords;
        for (const QJsonValue line : words.toArray()) {
            if (!line.isArray())
                return std::nullopt;
            QList<LyricWord>& lineOf = lineWords.emplace_back();
            for (const QJsonValue word : line.toArray()) {
                const QJsonArray pair = word.toArray();
                // Each word is a pair of start and text, such as [12.5,"la"]. A value that is not
                // an array converts to an empty one and fails the size test.
                if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isString())
                    return std::nullopt;
                lineOf.append(LyricWord{float(pair.at(0).toDouble()), pair.at(1).toString()});
            }
        }
        record.words = lineWords;
    }
    const QJsonValue translations = object.value(u"translations"_s);
    if (!translations.isUndefined()) {
        if (!translations.isArray() || translations.toArray().size() != texts.size())
            return std::nullopt;
        QStringList lineTranslations;
        for (const QJsonValue translation : translations.toArray()) {
            if (!translation.isString())
                return std::nullopt;
            lineTranslations.append(translation.toString());
        }
        record.translations = lineTranslations;
    }
    record.language = optionalText(object, u"language"_s);
    return record;
}

} // namespace

int SyncedLyricsCache::entryLimit()
{
    bool ok = false;
    const int limit = Settings::value(u"lyricsCache/maxEntries"_s).toInt(&ok);
    // Values out of range fall back to maxEntries and are not clamped to the nearer end: both -1
    // and 2001 give 2000. Only an exact 0 turns the cache off.
    return ok && limit >= 0 && limit <= maxEntries ? limit : maxEntries;
}

QString SyncedLyricsCache::folder()
{
    return cacheRoot() + u"/lyrics"_s;
}

QString SyncedLyricsCache::rejectedFolder()
{
    // A folder of its own, so that evicting answers never removes a rejection.
    return cacheRoot() + u"/rejected"_s;
}

QString SyncedLyricsCache::key(const Song& song)
{
    // Hashing a JSON array keeps the fields apart: title "ab" with artist "c" gives another key
    // than "a" with "bc".
    const QByteArray bytes = QJsonDocument(identity(song)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Only times and line texts count; word times, translations and language do not. One line "la" at
// 1.5 is hashed as [[1.5],["la"]]. Untimed lines enter as null, so the digest is the same before
// storing and after reading back.
QByteArray SyncedLyricsCache::linesDigest(const Candidate& record)
{
    QJsonArray times, texts;
    for (const float time : record.sync.value_or(QList<float>()))
        times.append(number(time));
    for (const QString& text : record.lyricsArray.value_or(QStringList()))
        texts.append(text);
    const QByteArray bytes = QJsonDocument(QJsonArray{times, texts}).toJson(QJsonDocument::Compact);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<SyncedLyricsCache::Entry> SyncedLyricsCache::find(const Song& song)
{
    if (entryLimit() == 0 || !namesATrack(song))
        return std::nullopt;
    const QString path = entryPath(folder(), key(song));
    const std::optional<QJsonObject> object = readObject(path);
    if (!object) {
        // Missing, or damaged: a damaged entry is dropped so that the next answer replaces it.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        return std::nullopt;
    }
    // A missing format reads as 0, which never equals entryFormat.
    const bool ours = object->value(u"format"_s).toInt() == entryFormat && object->value(u"track"_s) == identity(song);
    // An Entry whose found is empty means "known to have no lines"; returning no Entry at all
    // means "not known, ask the services".
    Entry entry;
    if (ours && object->value(u"none"_s).toBool(false)) {
        const qint64 savedAt = qint64(object->value(u"savedAt"_s).toDouble(-1));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(noneLifetime).count();
        // A time in the future, as after the clock was set back, counts as expired, and so does a
        // missing one, read as -1. The limit is 86,400,000 ms, and an age of exactly that has
        // expired. touch() changes only the file's time, not savedAt, so hits do not prolong a
        // "none".
        if (savedAt >= 0 && savedAt <= now && now - savedAt < lifetime) {
            touch(path);
            return entry;
        }
    } else if (ours) {
        // Found answers have no lifetime; they stay until evicted, replaced, removed or
        // unreadable.
        entry.found = recordOf(*object);
        if (entry.found) {
            touch(path);
            return entry;
        }
    }
    // Reached by an entry of another format or track, an expired "none" and a record that
    // recordOf() refused.
    QFile::remove(path);
    return std::nullopt;
}

bool SyncedLyricsCache::store(const Song& song, const Candidate& record)
{
    const int limit = entryLimit();
    if (limit == 0 || !namesATrack(song))
        return false;
    QJsonObject object{{u"format"_s, entryFormat},
                       {u"track"_s, identity(song)},
                       {u"savedAt"_s, double(QDateTime::currentMSecsSinceEpoch())},
                       {u"source"_s, record.source.value_or(QString())}};
    const QList<std::pair<QString, std::optional<QString>>> texts = {{u"name"_s, record.name},
                                                                     {u"artist"_s, record.artist},
                                                                     {u"album"_s, record.album},
                                                                     {u"lyricsString"_s, record.lyricsString}};
    for (const auto& [name, value] : texts)
        if (value)
            object.insert(name, *value);
    if (record.instrumental.value_or(false)) {
        object.insert(u"instrumental"_s, true);
    } else {
        QJsonArray times, lines;
        for (const float time : record.sync.value_or(QList<float>()))
            times.append(number(time));
        for (const QString& line : record.lyricsArray.value_or(QStringList()))
            lines.append(line);
        // Refused before the lock and the write, so an entry already there survives. recordOf()
        // would reject such a record anyway.
        if (times.isEmpty() || times.size() != lines.size())
            return false;
        object.insert(u"sync"_s, times);
        object.insert(u"lines"_s, lines);
        // A word-by-word line replayed from here must fill as it did from the service.
        if (record.words && record.words->size() == lines.size()) {
            QJsonArray words;
            for (const QList<LyricWord>& line : *record.words) {
                QJsonArray lineWords;
                for (const LyricWord& word : line)
                    lineWords.append(QJsonArray{double(word.start), word.text});
                words.append(lineWords);
            }
            object.insert(u"words"_s, words);
        }
        // Translations of another length are left out, as words are above, because recordOf()
        // would refuse the whole entry over them.
        if (record.translations && record.translations->size() == lines.size())
            object.insert(u"translations"_s, QJsonArray::fromStringList(*record.translations));
        if (record.language)
            object.insert(u"language"_s, *record.language);
    }
    // Held across both the write and the eviction, so two threads never count and trim the folder
    // at once. The result reports the write alone.
    std::lock_guard lock(writeMutex());
    const bool written = writeObject(folder(), key(song), object);
    evict(folder(), limit, maxTotalBytes);
    return written;
}

bool SyncedLyricsCache::storeNone(const Song& song)
{
    const int limit = entryLimit();
    if (limit == 0 || !namesATrack(song))
        return false;
    // Goes to the same path as a found answer and so replaces it. It has no source, which is why
    // find() looks at "none" before calling recordOf().
    const QJsonObject object{{u"format"_s, entryFormat},
                             {u"track"_s, identity(song)},
                             {u"savedAt"_s, double(QDateTime::currentMSecsSinceEpoch())},
                             {u"none"_s, true}};
    std::lock_guard lock(writeMutex());
    const bool written = writeObject(folder(), key(song), object);
    evict(folder(), limit, maxTotalBytes);
    return written;
}

void SyncedLyricsCache::remove(const Song& song)
{
    // Takes no lock, and a missing file is simply left at that.
    QFile::remove(entryPath(folder(), key(song)));
}

QSet<QByteArray> SyncedLyricsCache::rejected(const Song& song)
{
    QSet<QByteArray> digests;
    const std::optional<QJsonObject> object = readObject(entryPath(rejectedFolder(), key(song)));
    // Unlike find(), a file that does not match is ignored here but not deleted.
    if (!object || object->value(u"format"_s).toInt() != entryFormat || object->value(u"track"_s) != identity(song))
        return digests;
    for (const QJsonValue digest : object->value(u"rejected"_s).toArray())
        if (digest.isString())
            digests.insert(digest.toString().toLatin1());
    return digests;
}

bool SyncedLyricsCache::reject(const Song& song, const Candidate& record)
{
    // Done first, so the wrong lines leave the cache even if writing the rejection fails below.
    remove(song);
    const QByteArray digest = linesDigest(record);
    // Covers reading the old list as well as writing the new one; otherwise two threads rejecting
    // lines of one track could each write a list without the other's digest.
    std::lock_guard lock(writeMutex());
    QJsonArray kept;
    if (const std::optional<QJsonObject> object = readObject(entryPath(rejectedFolder(), key(song)));
        object && object->value(u"track"_s) == identity(song))
        kept = object->value(u"rejected"_s).toArray();
    // Lines rejected twice keep their first place in the list, so repeating a rejection pushes no
    // other digest out.
    if (!kept.contains(QString::fromLatin1(digest)))
        kept.append(QString::fromLatin1(digest));
    // The oldest rejections go first.
    while (kept.size() > maxRejectedPerTrack)
        kept.removeFirst();
    const QJsonObject object{{u"format"_s, entryFormat}, {u"track"_s, identity(song)}, {u"rejected"_s, kept}};
    const bool written = writeObject(rejectedFolder(), key(song), object);
    // Uses the fixed maxEntries, since entryLimit() may be 0 and would then empty this folder.
    evict(rejectedFolder(), maxEntries, maxTotalBytes);
    return written;
}
