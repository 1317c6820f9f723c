#include "core/LrcParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <algorithm>

#include "core/TimedLyrics.h"
#include "platform/FileName.h"
#include "platform/SystemLog.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the digits from `at` as a number; `count` receives how many there were. Long runs are
// capped so that no time overflows.
qint64 digitsAt(QStringView text, qsizetype at, qsizetype& count)
{
    qint64 value = 0;
    count = 0;
    while (at + count < text.size() && isDigit(text.at(at + count))) {
        if (value < 1'000'000'000)
            value = value * 10 + (text.at(at + count).unicode() - u'0');
        ++count;
    }
    return value;
}

// A time tag "[m:ss]", "[m:ss.f]", "[m:ss.ff]" or "[m:ss.fff]" (also with ":" before the
// fraction, which some editors write) at the start of the text: its time in milliseconds and
// its length. None for anything else, headers included.
std::optional<std::pair<qint64, qsizetype>> timeTagAt(QStringView text)
{
    if (text.isEmpty() || text.at(0) != u'[')
        return std::nullopt;
    qsizetype at = 1;
    qsizetype count = 0;
    const qint64 minutes = digitsAt(text, at, count);
    if (count == 0 || count > 4)
        return std::nullopt;
    at += count;
    if (at >= text.size() || text.at(at) != u':')
        return std::nullopt;
    const qint64 seconds = digitsAt(text, ++at, count);
    if (count != 2 || seconds >= 60)
        return std::nullopt;
    at += count;
    qint64 milliseconds = 0;
    if (at < text.size() && (text.at(at) == u'.' || text.at(at) == u':')) {
        const qint64 fraction = digitsAt(text, ++at, count);
        if (count < 1 || count > 3)
            return std::nullopt;
        milliseconds = count == 1 ? fraction * 100 : count == 2 ? fraction * 10 : fraction;
        at += count;
    }
    if (at >= text.size() || text.at(at) != u']')
        return std::nullopt;
    return std::pair{(minutes * 60 + seconds) * 1000 + milliseconds, at + 1};
}

// A header "[key:value]" on a line of its own: its value when the key is `key` (any case).
std::optional<QString> headerValue(QStringView line, QStringView key)
{
    if (!line.startsWith(u'[') || !line.endsWith(u']') || line.size() < key.size() + 3)
        return std::nullopt;
    if (line.mid(1, key.size()).compare(key, Qt::CaseInsensitive) != 0 || line.at(key.size() + 1) != u':')
        return std::nullopt;
    return line.mid(key.size() + 2, line.size() - key.size() - 3).trimmed().toString();
}

// Word timings of the enhanced form ("<00:01.20>word") are not shown: the view shows lines.
// `found` tells whether there was one.
QString withoutWordTimes(const QString& text, bool* found = nullptr)
{
    if (!text.contains(u'<'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'<') {
            const qsizetype close = text.indexOf(u'>', i);
            if (close > i) {
                QString tag = text.mid(i, close - i + 1);
                tag[0] = u'[';
                tag[tag.size() - 1] = u']';
                if (timeTagAt(tag)) {
                    if (found)
                        *found = true;
                    i = close;
                    continue;
                }
            }
        }
        out += text.at(i);
    }
    return out.trimmed();
}

struct TimedLine {
    qint64 milliseconds;
    QString text;
};

// A header line of any key ("[ti:...]", "[length:...]", "[by:...]"): letters, a colon, a value.
bool isHeader(QStringView line)
{
    if (!line.startsWith(u'[') || !line.endsWith(u']'))
        return false;
    qsizetype at = 1;
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    while (at < line.size() && isLetter(line.at(at)))
        ++at;
    return at > 1 && at < line.size() && line.at(at) == u':';
}

// The text split into lines, a byte-order mark and every kind of line end dealt with.
QStringList linesOf(const QString& text)
{
    QString content = text;
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    content.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return content.split(u'\n');
}

std::optional<qint64> offsetIn(QStringView line)
{
    const auto value = headerValue(line, u"offset");
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 milliseconds = value->toLongLong(&ok);
    // An hour either way is already far beyond any real correction.
    if (!ok || milliseconds <= -3'600'000 || milliseconds >= 3'600'000)
        return std::nullopt;
    return milliseconds;
}

}  // namespace

std::optional<Candidate> LrcParser::parse(const QString& text)
{
    QList<TimedLine> timed;
    std::optional<QString> title, artist, album;
    qint64 offset = 0;
    for (const QString& rawLine : linesOf(text)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        QStringView rest(line);
        QList<qint64> times;
        while (const auto tag = timeTagAt(rest)) {
            times.append(tag->first);
            rest = rest.mid(tag->second).trimmed();
        }
        if (!times.isEmpty()) {
            const QString lineText = withoutWordTimes(rest.toString());
            for (qint64 time : times)
                timed.append({time, lineText});
            continue;
        }
        if (const auto value = headerValue(line, u"ti"))
            title = value;
        else if (const auto artistValue = headerValue(line, u"ar"))
            artist = artistValue;
        else if (const auto albumValue = headerValue(line, u"al"))
            album = albumValue;
        else if (const auto milliseconds = offsetIn(line))
            offset = *milliseconds;
        // Any other line (other headers, text without a time, a broken tag) is not shown.
    }
    if (timed.isEmpty())
        return std::nullopt;

    // Lines with one start time keep the order of the file (a line and its translation).
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.milliseconds < b.milliseconds; });
    QList<float> sync;
    QStringList lines;
    sync.reserve(timed.size());
    lines.reserve(timed.size());
    for (const TimedLine& line : timed) {
        // A positive offset shows every line earlier; nothing starts before the track does.
        sync.append(float(std::max<qint64>(0, line.milliseconds - offset)) / 1000.0f);
        lines.append(line.text);
    }
    Candidate record = TimedLyrics::record(sync, lines);
    record.name = title;
    record.artist = artist;
    record.album = album;
    return record;
}

std::optional<Candidate> LrcParser::parseBytes(const QByteArray& bytes, const QString& origin)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const std::optional<QString> text
        = TextCodec::decode(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes, TextCodec::Encoding::Utf8);
    if (!text) {
        SystemLog::log(u"LRC lyrics in %1 are not UTF-8 text and were not used; save the file as UTF-8 to use it"_s
                           .arg(origin));
        return std::nullopt;
    }
    return parse(*text);
}

std::optional<QString> LrcParser::sidecarFor(const QString& audioPath)
{
    const QFileInfo audio(audioPath);
    const QString stem = audio.dir().filePath(audio.completeBaseName());
    // Every case of the three letters, the usual two first: eight looks at most, no listing of
    // what may be a large music folder.
    const QString lower = u"lrc"_s;
    QStringList extensions{u"lrc"_s, u"LRC"_s};
    for (int mask = 1; mask < 7; ++mask) {
        QString extension = lower;
        for (int bit = 0; bit < 3; ++bit) {
            if (mask & (1 << bit))
                extension[bit] = extension.at(bit).toUpper();
        }
        if (!extensions.contains(extension))
            extensions.append(extension);
    }
    for (const QString& extension : extensions) {
        const QString candidate = stem + u'.' + extension;
        if (candidate == audio.filePath())
            continue;
        if (FileName::isFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<Candidate> LrcParser::parseFile(const QString& path)
{
    QFile file;
    if (!FileName::open(file, path, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes) {
        SystemLog::log(u"LRC file %1 is larger than %2 bytes and was not read"_s.arg(path).arg(maxFileBytes));
        return std::nullopt;
    }
    return parseBytes(bytes, path);
}

std::optional<QString> LrcParser::readText(const QString& path)
{
    QFile file;
    if (!FileName::open(file, path, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes)
        return std::nullopt;
    const QByteArray bom("\xEF\xBB\xBF");
    return TextCodec::decode(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes, TextCodec::Encoding::Utf8);
}

QList<LyricLine> LrcParser::readLines(const QString& text)
{
    struct Entry {
        // An untimed line sorts with the timed line before it (before every line when it is first).
        qint64 sortKey;
        std::optional<qint64> milliseconds;
        QString text;
    };
    QList<Entry> entries;
    qint64 offset = 0;
    qint64 lastTime = -1;
    for (const QString& rawLine : linesOf(text)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        QStringView rest(line);
        QList<qint64> times;
        while (const auto tag = timeTagAt(rest)) {
            times.append(tag->first);
            rest = rest.mid(tag->second).trimmed();
        }
        if (times.isEmpty()) {
            if (const auto milliseconds = offsetIn(line))
                offset = *milliseconds;
            else if (!isHeader(line))
                entries.append({lastTime, std::nullopt, line});
            continue;
        }
        for (qint64 time : times) {
            entries.append({time, time, rest.toString()});
            lastTime = time;
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });
    QList<LyricLine> lines;
    lines.reserve(entries.size());
    for (const Entry& entry : entries) {
        std::optional<double> seconds;
        // A positive offset shows every line earlier; nothing starts before the track does.
        if (entry.milliseconds)
            seconds = double(std::max<qint64>(0, *entry.milliseconds - offset)) / 1000.0;
        lines.append({seconds, entry.text});
    }
    return lines;
}

bool LrcParser::hasWordTimes(const QString& text)
{
    bool found = false;
    withoutWordTimes(text, &found);
    return found;
}
