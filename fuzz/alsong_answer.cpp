// Feeds arbitrary answers to the Alsong answer cutter: as received bytes (strict UTF-8) and as
// already decoded text, so that the cutting itself sees every shape of input.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "providers/lyrics/AlsongProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    AlsongProvider::parseAnswerBytes(bytes);
    const std::optional<Candidate> record = AlsongProvider::parseAnswer(QString::fromUtf8(bytes));
    if (record) {
        // The two lists run in parallel, padded at both ends.
        if (!record->sync || !record->lyricsArray || record->sync->size() != record->lyricsArray->size()
            || record->sync->size() < 4 || record->accuracy != 1000)
            std::abort();
    }
    return 0;
}
