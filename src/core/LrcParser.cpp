#include "core/LrcParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/TimedLyrics.h"
#include "platform/FileName.h"
#include "platform/Http.h"
#include "platform/SystemLog.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Reads at most `most` digits from `at` as a number; `count` receives how many there were. A
// longer run is not a time: `count` is then most + 1, and no more than that is looked at.
qint64 digitsAt(QStringView text, qsizetype at, qsizetype most, qsizetype& count)
{
    qint64 value = 0;
    count = 0;
    while (at + count < text.size() && isDigit(text.at(at + count))) {
        if (count == most) {
            ++count;
            return value;
        }
        value = value * 10 + (text.at(at + count).unicode() - u'0');
        ++count;
    }
    return value;
}

// A time "m:ss", "m:ss.f", "m:ss.ff" or "m:ss.fff" (also with ":" before the fraction, which
// some editors write) between `open` and `close` at `at`: "[01:02.50]" on a line, "<01:02.50>"
// before a word. Its time in milliseconds and where it ends; none for anything else, headers
// included. Looks at no more than the longest tag's 13 characters, so that scanning a line for
// tags stays linear whatever the line holds.
std::optional<std::pair<qint64, qsizetype>> timeTagAt(QStringView text, qsizetype at, QChar open, QChar close)
{
    if (at >= text.size() || text.at(at) != open)
        return std::nullopt;
    ++at;
    qsizetype count = 0;
    const qint64 minutes = digitsAt(text, at, 4, count);
    if (count == 0 || count > 4)
        return std::nullopt;
    at += count;
    if (at >= text.size() || text.at(at) != u':')
        return std::nullopt;
    const qint64 seconds = digitsAt(text, ++at, 2, count);
    if (count != 2 || seconds >= 60)
        return std::nullopt;
    at += count;
    qint64 milliseconds = 0;
    if (at < text.size() && (text.at(at) == u'.' || text.at(at) == u':')) {
        const qint64 fraction = digitsAt(text, ++at, 3, count);
        if (count < 1 || count > 3)
            return std::nullopt;
        milliseconds = count == 1 ? fraction * 100 : count == 2 ? fraction * 10 : fraction;
        at += count;
    }
    if (at >= text.size() || text.at(at) != close)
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

// The time tags at the start of a line (already trimmed), in one pass: their times, and in `end`
// where the line's text starts (the blanks after the tags skipped).
QList<qint64> leadingTimes(QStringView line, qsizetype& end)
{
    QList<qint64> times;
    end = 0;
    while (const auto tag = timeTagAt(line, end, u'[', u']')) {
        times.append(tag->first);
        end = tag->second;
        while (end < line.size() && isSpace(line.at(end)))
            ++end;
    }
    return times;
}

struct TimedLine {
    qint64 milliseconds;
    QString text;
    // Counted from the line's start, so that every copy of a line with several time tags shares
    // one list.
    QList<LyricWord> words;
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

// The text's lines, trimmed, without a byte-order mark; "\r\n", "\r" and "\n" all end a line.
// Views into the text, made in one pass.
QList<QStringView> linesOf(QStringView content)
{
    if (content.startsWith(QChar(0xFEFF)))
        content = content.mid(1);
    QList<QStringView> lines;
    for (qsizetype start = 0; start <= content.size();) {
        qsizetype end = start;
        while (end < content.size() && content.at(end) != u'\n' && content.at(end) != u'\r')
            ++end;
        lines.append(content.mid(start, end - start).trimmed());
        if (end >= content.size())
            break;
        start = end + (content.at(end) == u'\r' && end + 1 < content.size() && content.at(end + 1) == u'\n' ? 2 : 1);
    }
    return lines;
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

// The bytes of a file, at most one more than the cap. The name may be swapped for a pipe or a
// device after it was looked at: the open does not wait for a writer (O_NONBLOCK), and only what
// the descriptor shows to be a regular file is read.
std::optional<QByteArray> readCapped(const QString& path)
{
    const int fd = ::open(FileName::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        SystemLog::log(
            QCoreApplication::translate("LrcParser", "LRC 파일 %1 은 일반 파일이 아니어서 읽지 않았습니다").arg(path));
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(TimedLyrics::maxBytes + 1);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (read == 0)
            break;
        got += read;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

// Whether the work the parse is done for has been given up: the lookup's deadline passed, or the
// worker was cancelled (the track changed, the program quits).
bool givenUp()
{
    return WorkQueue::isCancelled() || HttpDeadline::current().hasExpired();
}

} // namespace

std::optional<Candidate> LrcParser::parse(const QString& text, const QString& givenOrigin)
{
    const QString origin = givenOrigin.isEmpty() ? QCoreApplication::translate("LrcParser", "LRC 텍스트") : givenOrigin;
    if (!TimedLyrics::withinCaps(TimedLyrics::utf8Size(text), 0, origin))
        return std::nullopt;
    QList<TimedLine> timed;
    std::optional<QString> title, artist, album, language;
    qint64 offset = 0;
    qsizetype lineCount = 0;
    for (const QStringView line : linesOf(text)) {
        if (line.isEmpty())
            continue;
        if (!TimedLyrics::withinCaps(0, ++lineCount, origin))
            return std::nullopt;
        if (lineCount % 256 == 0 && givenUp())
            return std::nullopt;
        qsizetype textStart = 0;
        const QList<qint64> times = leadingTimes(line, textStart);
        if (!times.isEmpty()) {
            if (!TimedLyrics::withinCaps(0, timed.size() + times.size(), origin))
                return std::nullopt;
            // Word times belong to the line's first time tag; its other times repeat the words as timed.
            const WordedText worded = words(line.mid(textStart), times.first());
            for (qint64 time : times)
                timed.append({time, worded.text, worded.words});
            continue;
        }
        if (const auto value = headerValue(line, u"ti"))
            title = value;
        else if (const auto artistValue = headerValue(line, u"ar"))
            artist = artistValue;
        else if (const auto albumValue = headerValue(line, u"al"))
            album = albumValue;
        else if (const auto languageValue = headerValue(line, u"la"))
            language = languageValue;
        else if (const auto milliseconds = offsetIn(line))
            offset = *milliseconds;
        // Any other line (other headers, text without a time, a broken tag) is not shown.
    }
    if (timed.isEmpty())
        return std::nullopt;

    // Lines with one start time keep the order of the file (a line and its translation).
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedLine& a, const TimedLine& b) { return a.milliseconds < b.milliseconds; });
    QList<TimedLyrics::Line> lines;
    lines.reserve(timed.size());
    for (const TimedLine& line : timed) {
        // A positive offset shows every line earlier; nothing starts before the track does.
        lines.append({float(std::max<qint64>(0, line.milliseconds - offset)) / 1000.0f, line.text, line.words});
    }
    Candidate record = TimedLyrics::record(lines);
    record.name = title;
    record.artist = artist;
    record.album = album;
    record.language = language;
    return record;
}

std::optional<Candidate> LrcParser::parseBytes(const QByteArray& bytes, const QString& origin)
{
    if (!TimedLyrics::withinCaps(bytes.size(), 0, origin))
        return std::nullopt;
    const QByteArray bom("\xEF\xBB\xBF");
    const std::optional<QString> text =
        TextCodec::decode(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes, TextCodec::Encoding::Utf8);
    if (!text) {
        SystemLog::log(QCoreApplication::translate("LrcParser",
                                                   "LRC 가사가 UTF-8 텍스트가 아니어서 쓰지 않았습니다 (쓰려면 "
                                                   "파일을 UTF-8 로 저장해 주십시오): %1")
                           .arg(origin));
        return std::nullopt;
    }
    return parse(*text, origin);
}

// The LRC file named stem + ".lrc" in any case of the extension, other than the audio file itself.
static std::optional<QString> lrcFileBeside(const QString& stem, const QString& audioPath)
{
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
        if (candidate == audioPath)
            continue;
        if (FileName::isFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> LrcParser::sidecarFor(const QString& audioPath)
{
    const QFileInfo audio(audioPath);
    return lrcFileBeside(audio.dir().filePath(audio.completeBaseName()), audio.filePath());
}

std::optional<QString> LrcParser::translationSidecarFor(const QString& audioPath, const QString& language)
{
    // A code is part of a file name: nothing in it may lead out of the folder.
    const bool isCode =
        !language.isEmpty() && language.size() <= 16 && std::all_of(language.begin(), language.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'-' || c == u'_';
        });
    if (!isCode)
        return std::nullopt;
    const QFileInfo audio(audioPath);
    return lrcFileBeside(audio.dir().filePath(audio.completeBaseName() + u'.' + language), audio.filePath());
}

std::optional<Candidate> LrcParser::parseFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readCapped(path);
    return bytes ? parseBytes(*bytes, path) : std::nullopt;
}

std::optional<QString> LrcParser::readText(const QString& path)
{
    const std::optional<QByteArray> bytes = readCapped(path);
    if (!bytes || bytes->size() > TimedLyrics::maxBytes)
        return std::nullopt;
    const QByteArray bom("\xEF\xBB\xBF");
    return TextCodec::decode(bytes->startsWith(bom) ? bytes->mid(bom.size()) : *bytes, TextCodec::Encoding::Utf8);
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
    for (const QStringView line : linesOf(text)) {
        if (line.isEmpty())
            continue;
        qsizetype textStart = 0;
        const QList<qint64> times = leadingTimes(line, textStart);
        if (times.isEmpty()) {
            if (const auto milliseconds = offsetIn(line))
                offset = *milliseconds;
            else if (!isHeader(line))
                entries.append({lastTime, std::nullopt, line.toString()});
            continue;
        }
        const QString lineText = line.mid(textStart).toString();
        for (qint64 time : times) {
            entries.append({time, time, lineText});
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
    for (qsizetype i = text.indexOf(u'<'); i >= 0; i = text.indexOf(u'<', i + 1)) {
        if (timeTagAt(text, i, u'<', u'>'))
            return true;
    }
    return false;
}

LrcParser::WordedText LrcParser::words(QStringView text, qint64 lineMs)
{
    struct Piece {
        qint64 milliseconds;
        QStringView text;
    };
    // One pass: each "<" is looked at for no more than a word time's length.
    QList<Piece> pieces;
    qsizetype plain = 0; // where the text of the word being read starts
    qint64 time = lineMs;
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i < text.size(); i = text.indexOf(u'<', i + 1)) {
        const auto tag = timeTagAt(text, i, u'<', u'>');
        if (!tag)
            continue;
        pieces.append({time, text.mid(plain, i - plain)});
        time = tag->first;
        plain = tag->second;
        i = tag->second - 1;
    }
    if (pieces.isEmpty())
        return {text.toString(), {}};
    pieces.append({time, text.mid(plain)});

    // Blanks at both ends are no part of the line; a word left without text is dropped, but for
    // the last one, which says when the line ends.
    qsizetype first = 0;
    while (first + 1 < pieces.size()) {
        pieces[first].text = pieces[first].text.trimmed().isEmpty() ? QStringView() : pieces[first].text;
        if (!pieces[first].text.isEmpty())
            break;
        ++first;
    }
    qsizetype lastWithText = pieces.size() - 1;
    while (lastWithText > first && pieces.at(lastWithText).text.trimmed().isEmpty())
        --lastWithText;
    const auto leftTrimmed = [](QStringView view) {
        qsizetype at = 0;
        while (at < view.size() && isSpace(view.at(at)))
            ++at;
        return view.mid(at);
    };
    const auto rightTrimmed = [](QStringView view) {
        qsizetype end = view.size();
        while (end > 0 && isSpace(view.at(end - 1)))
            --end;
        return view.first(end);
    };

    WordedText result;
    result.text.reserve(text.size());
    float previous = 0;
    const auto addWord = [&](qint64 milliseconds, QStringView wordText) {
        const float start = std::max(previous, float(std::max<qint64>(0, milliseconds - lineMs)) / 1000.0f);
        previous = start;
        result.words.append({start, wordText.toString()});
        result.text += wordText;
    };
    for (qsizetype k = first; k <= lastWithText; ++k) {
        QStringView wordText = pieces.at(k).text;
        if (k == first)
            wordText = leftTrimmed(wordText);
        if (k == lastWithText)
            wordText = rightTrimmed(wordText);
        if (!wordText.isEmpty() || k == first)
            addWord(pieces.at(k).milliseconds, wordText);
    }
    if (lastWithText + 1 < pieces.size())
        addWord(pieces.last().milliseconds, QStringView());
    // A line of nothing but word times has no words.
    if (result.text.isEmpty())
        result.words.clear();
    return result;
}
