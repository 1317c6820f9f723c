// Feeds arbitrary LRC to the parser, as the bytes of a file or tag (strict UTF-8) and as decoded
// text: headers, offsets, line and word time tags, several time tags on a line, broken tags.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/LrcParser.h"
#include "core/TimedLyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LrcParser::parseBytes(bytes, QStringLiteral("fuzz"));
    const std::optional<Candidate> record = LrcParser::parse(QString::fromUtf8(bytes));
    if (record) {
        // The two lists run in parallel, padded at both ends, the times in order and never
        // before the track starts.
        if (!record->sync || !record->lyricsArray || record->sync->size() != record->lyricsArray->size()
            || record->sync->size() < 5 || record->sync->size() > TimedLyrics::maxLines + 4 || record->accuracy != 1000)
            std::abort();
        const QList<float>& sync = *record->sync;
        for (qsizetype i = 3; i + 2 < sync.size(); ++i) {
            if (!std::isfinite(sync.at(i)) || sync.at(i) < 0 || sync.at(i) < sync.at(i - 1))
                std::abort();
        }
        // A word time never reaches the shown text.
        for (const QString& line : *record->lyricsArray) {
            if (line != line.trimmed() && line != QStringLiteral(" "))
                std::abort();
        }
    }
    return 0;
}
