// Feeds arbitrary bytes to the Gasazip page cutters, as a search page and as a lyrics page,
// decoded the way the provider decodes them and also leniently so that every text gets through.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "platform/TextCodec.h"
#include "providers/lyrics/GasazipProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto feed = [](const QString& page) {
        for (const Candidate& hit : GasazipProvider::hitsFromSearchPage(page))
            GasazipProvider::lyricsUrl(QStringLiteral("http://127.0.0.1:1"), hit.sourceId.value_or(QString()));
        GasazipProvider::lyricsFromLyricsPage(page);
    };
    if (const std::optional<QString> page = TextCodec::decode(bytes, TextCodec::Encoding::Utf8))
        feed(*page);
    feed(QString::fromUtf8(bytes));
    return 0;
}
