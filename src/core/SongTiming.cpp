#include "core/SongTiming.h"

#include <algorithm>

namespace {

// A two-character field read the lenient way: leading spaces and a sign, digits up to the
// first non-digit, no digits at all reads as 0.
int lenientField(const QString& text, qsizetype from)
{
    const QString field = text.mid(from, 2);
    qsizetype i = 0;
    while (i < field.size() && field.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < field.size() && (field.at(i) == u'-' || field.at(i) == u'+')) {
        negative = field.at(i) == u'-';
        ++i;
    }
    int value = 0;
    for (; i < field.size() && field.at(i) >= u'0' && field.at(i) <= u'9'; ++i)
        value = value * 10 + (field.at(i).unicode() - u'0');
    return negative ? -value : value;
}

} // namespace

float SongTiming::timecodeToSeconds(const QString& timecode)
{
    const int minutes = lenientField(timecode, 0);
    const int seconds = lenientField(timecode, 3);
    const int hundredths = lenientField(timecode, 6);
    return float(minutes) * 60.0f + float(seconds) + float(hundredths) / 100.0f;
}

int SongTiming::findSyncIndex(const QList<float>& sync, float currentSyncTime)
{
    const qsizetype n = sync.size();
    if (n == 0)
        return 0;
    // The anchor: the last entry at or before the position; a zero time from index 6 on is a
    // line without a time and never becomes the anchor.
    qsizetype anchor = -1;
    for (qsizetype i = n - 1; i >= 0; --i) {
        if (i >= 6 && sync.at(i) == 0.0f)
            continue;
        if (sync.at(i) <= currentSyncTime) {
            anchor = i;
            break;
        }
    }
    if (anchor < 0)
        return 0;
    const float anchorTime = sync.at(anchor);
    qsizetype groupStart = anchor;
    for (qsizetype c = std::max<qsizetype>(0, anchor - 4); c < anchor; ++c) {
        if (sync.at(c) == anchorTime) {
            groupStart = c;
            break;
        }
    }
    const qsizetype index = groupStart < anchor ? groupStart : anchor - 1;
    // The view shows entries i, i+1 and i+2: keep i where those can exist.
    const qsizetype highest = n >= 3 ? n - 3 : 0;
    return int(std::clamp<qsizetype>(index, 0, highest));
}
