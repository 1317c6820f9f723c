#include "core/TimedLyrics.h"

#include "core/Song.h"
#include "core/SongTiming.h"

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
