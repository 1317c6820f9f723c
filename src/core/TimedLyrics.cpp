#include "core/TimedLyrics.h"

#include "core/Song.h"
#include "core/SongTiming.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

float TimedLyrics::sentinelTime()
{
    return SongTiming::timecodeToSeconds(u"99:99.99"_s);
}

Candidate TimedLyrics::record(const QList<float>& sync, const QStringList& lines)
{
    const float sentinel = sentinelTime();
    const QStringList allLines = QStringList{u" "_s, u" "_s} + lines + QStringList{u" "_s, u" "_s};
    Candidate result;
    result.sync = QList<float>{-1.0f, -1.0f} + sync + QList<float>{sentinel, sentinel};
    result.lyricsArray = allLines;
    result.lyricsString = allLines.join(u'\n');
    result.accuracy = 1000;
    return result;
}

bool TimedLyrics::withinCaps(qint64 bytes, qsizetype lines, const QString& origin)
{
    if (bytes > maxBytes) {
        SystemLog::log(u"Timed lyrics in %1 are larger than %2 MiB and were not used"_s.arg(origin).arg(
            maxBytes / (1024 * 1024)));
        return false;
    }
    if (lines > maxLines) {
        SystemLog::log(u"Timed lyrics in %1 have more than %2 lines and were not used"_s.arg(origin).arg(maxLines));
        return false;
    }
    return true;
}

qint64 TimedLyrics::utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A surrogate pair is one character of four bytes: two for each half.
        bytes += unit < 0x80 ? 1 : (unit < 0x800 || QChar::isSurrogate(unit)) ? 2 : 3;
    }
    return bytes;
}
