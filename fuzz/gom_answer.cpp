// Feeds arbitrary answers to the Gom answer cutter: as received bytes (strict code page 949) and
// as already decoded text, so that the cutting itself sees every shape of input.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "providers/lyrics/GomProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    GomProvider::parseAnswerBytes(bytes);
    const std::optional<Candidate> record = GomProvider::parseAnswer(QString::fromUtf8(bytes));
    if (record) {
        // The two lists run in parallel, padded at both ends.
        if (!record->sync || !record->lyricsArray || record->sync->size() != record->lyricsArray->size()
            || record->sync->size() < 4 || record->accuracy != 1000)
            std::abort();
    }
    return 0;
}
