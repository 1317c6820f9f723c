// Feeds arbitrary bytes, read as a LyricWiki page, to the pieces that cut the site's pages.
#include "platform/TextCodec.h"
#include "providers/lyrics/YVLyricWikiParser.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The strict decoder first, as the provider reads pages; the lenient one reaches the cutters
    // with every shape of text, unpaired surrogates included.
    const QString page = TextCodec::decode(bytes, TextCodec::Encoding::Utf8).value_or(QString::fromUtf8(bytes));

    (void)YVLyricWikiParser::lyricsFromPage(page);
    (void)YVLyricWikiParser::needsContent(page);
    if (const std::optional<QString> pageName = YVLyricWikiParser::searchHitPageName(page)) {
        if (const auto parts = YVLyricWikiParser::splitPageName(*pageName))
            (void)YVLyricWikiParser::pageNameFor(parts->first, parts->second);
        QString wikiName = *pageName;
        wikiName.replace(u' ', u'_');
        (void)YVLyricWikiParser::pageUrl(u"http://127.0.0.1:9"_s, u"/Gracenote:"_s, wikiName);
    }
    (void)YVLyricWikiParser::pageUrl(u"http://127.0.0.1:9"_s, u"/"_s, page);
    (void)YVLyricWikiParser::searchUrl(u"http://127.0.0.1:9"_s, page);
    return 0;
}
