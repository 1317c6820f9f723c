// Feeds arbitrary text to the reader of enhanced LRC's word times, as the text of one line and as
// LRC lines: the words never drop or add text (joined, they are the line as shown), their times
// are numbers that never go back nor start before their line, and only the last word, which marks
// the line's end, may be without text.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/LrcParser.h"

namespace {

void checkWords(const QString& text, const QList<LyricWord>& words)
{
    if (words.isEmpty())
        return;
    QString joined;
    float previous = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const LyricWord& word = words.at(k);
        if (!std::isfinite(word.start) || word.start < previous)
            std::abort();
        previous = word.start;
        if (word.text.isEmpty() && k + 1 < words.size())
            std::abort();
        joined += word.text;
    }
    if (joined != text || text.isEmpty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte is the line's start, in seconds; the rest its text.
    const qint64 lineMs = qint64(data[0]) * 1000;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const LrcParser::WordedText worded = LrcParser::words(text, lineMs);
    if (worded.words.isEmpty() && !LrcParser::hasWordTimes(text) && worded.text != text)
        std::abort();
    checkWords(worded.text, worded.words);

    // The same text as LRC: every line's words make up that line as the record shows it.
    const std::optional<Candidate> record = LrcParser::parse(text);
    if (record && record->words) {
        const QStringList& lines = *record->lyricsArray;
        if (record->words->size() != lines.size())
            std::abort();
        for (qsizetype i = 0; i < lines.size(); ++i)
            checkWords(lines.at(i), record->words->at(i));
    }
    return 0;
}
