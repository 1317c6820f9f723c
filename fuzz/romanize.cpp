// libFuzzer target: the romanized reading of arbitrary UTF-16 text (unpaired surrogates
// included) in lyrics of each language, checking what every reading must satisfy.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/HangulRomanization.h"
#include "core/Romanizer.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const Romanizer romanizer;
    const auto language = Romanizer::Language(data[0] % 4);
    QString line(static_cast<qsizetype>((size - 1) / 2), Qt::Uninitialized);
    std::memcpy(line.data(), data + 1, static_cast<size_t>(line.size()) * 2);

    const std::optional<QString> reading = romanizer.romanize(line, language);
    if (reading) {
        check(!reading->trimmed().isEmpty());
        for (const QChar c : *reading)
            check(!HangulRomanization::isSyllable(c.unicode()));
    }
    check(romanizer.romanize(line, language) == reading);
    return 0;
}
