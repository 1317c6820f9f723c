// Feeds arbitrary bytes, read as a LyricWiki page, to the pieces that cut the site's pages.
#include "platform/TextCodec.h"
#include "providers/lyrics/LyricWikiProvider.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The strict decoder first, as the provider reads pages; the lenient one reaches the cutters
    // with every shape of text, unpaired surrogates included.
    const QString page = TextCodec::decode(bytes, TextCodec::Encoding::Utf8).value_or(QString::fromUtf8(bytes));

    (void)LyricWikiProvider::lyricsFromPage(page);
    (void)LyricWikiProvider::needsContent(page);
    if (const std::optional<QString> pageName = LyricWikiProvider::searchHitPageName(page)) {
        if (const auto parts = LyricWikiProvider::splitPageName(*pageName))
            (void)LyricWikiProvider::pageNameFor(parts->first, parts->second);
        QString wikiName = *pageName;
        wikiName.replace(u' ', u'_');
        (void)LyricWikiProvider::pageUrl(u"http://127.0.0.1:9"_s, u"/Gracenote:"_s, wikiName);
    }
    (void)LyricWikiProvider::pageUrl(u"http://127.0.0.1:9"_s, u"/"_s, page);
    (void)LyricWikiProvider::searchUrl(u"http://127.0.0.1:9"_s, page);
    return 0;
}
