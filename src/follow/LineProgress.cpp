/*
 * Turns a play time into a place within one timed line, in a single pass over its words and
 * without keeping state between calls.
 */
#include "follow/LineProgress.h"

#include <algorithm>

LineProgress LineProgress::at(const NowPlayingListener::CurrentLine& line, std::chrono::steady_clock::time_point when)
{
    LineProgress progress;
    progress.sung = line.positionAt(when) - double(line.start);
    const QList<LyricWord>& words = line.words;
    if (words.isEmpty())
        return progress;
    for (qsizetype k = 0; k < words.size() && double(words.at(k).start) <= progress.sung; ++k) {
        // Adds the word being left, so `from` excludes the current one; lengths 3 and 2 put the
        // third word at 5.
        if (progress.word >= 0)
            progress.from += words.at(progress.word).text.size();
        progress.word = k;
    }
    if (progress.word < 0) {
        progress.start = progress.end = double(words.first().start);
        return progress;
    }
    const qsizetype word = progress.word;
    const LyricWord& current = words.at(word);
    progress.length = current.text.size();
    progress.start = double(current.start);
    if (word + 1 < words.size()) {
        progress.end = double(words.at(word + 1).start);
    } else {
        // A fifth word (index 4) starting at 2.0 s gives 0.5, so it ends at 2.5 s.
        const double average = word > 0 ? double(current.start) / double(word) : 1.0;
        progress.end = double(current.start) + std::clamp(average, 0.2, 2.0);
        if (line.next)
            progress.end = std::min(progress.end, double(*line.next - line.start));
    }
    // The next line may start at or before this word, so the floor keeps the divisor positive.
    const double span = std::max(progress.end - progress.start, 0.001);
    progress.fraction = std::clamp((progress.sung - progress.start) / span, 0.0, 1.0);
    progress.last = word + 1 >= words.size() || (word + 2 == words.size() && words.last().text.isEmpty());
    return progress;
}
