// Feeds arbitrary bytes, read as Utamap search pages and lyrics answers, to the pieces that cut
// the site's pages.
#include "platform/TextCodec.h"
#include "providers/lyrics/UtamapProvider.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString base = u"http://127.0.0.1:9"_s;
    // The same bytes may decode under one encoding and not the other, so each gets its own pass,
    // and a failed decode skips only that pass.
    for (TextCodec::Encoding encoding : {TextCodec::Encoding::ShiftJis, TextCodec::Encoding::EucJp}) {
        const std::optional<QString> page = TextCodec::decode(bytes, encoding);
        if (!page)
            continue;
        (void)UtamapProvider::hasNoHits(*page);
        (void)UtamapProvider::hasHitRows(*page);
        // Fields cut from the page go straight into the URL builders, as odd as the row cutter let
        // them through.
        for (const UtamapProvider::Hit& hit : UtamapProvider::hitRows(*page)) {
            (void)UtamapProvider::lyricsUrl(base, hit.utamapID);
            (void)UtamapProvider::searchUrl(base, u"artist"_s, hit.artist);
        }
    }
    // fromUtf8 replaces malformed sequences instead of failing, so the cutters get text even when
    // both strict decoders refused the bytes.
    const QString text = QString::fromUtf8(bytes);
    (void)UtamapProvider::hitRows(text);
    (void)UtamapProvider::lyricsFromAnswer(text);
    (void)UtamapProvider::searchUrl(base, u"title"_s, text);
    return 0;
}
