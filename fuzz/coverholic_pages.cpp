// Fuzzes the cutting of Coverholic search pages and the checking of their image links.
#include "ArtworkFuzzText.h"
#include "providers/artwork/CoverholicProvider.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList markers = {
        u"<td class=\"rst_img\">"_s,
        u"<a id=\"thumb1\" href=\""_s,
        u"\""_s,
        u"<td class=\"rst_txt\"><p>"_s,
        u"</p>"_s,
        u"</p><p>"_s,
        u"No covers found"_s,
        u"http://"_s,
        u"https://"_s,
        u"&amp;"_s,
        u"&quot;"_s,
    };
    const QString page = artworkFuzzText(data, size, markers);
    const QString site = u"http://covers.test"_s;
    for (const Candidate& record : CoverholicProvider::coverEntries(page)) {
        if (!record.sourceId || !record.album || !record.artist || record.album->isEmpty() || record.artist->isEmpty())
            __builtin_trap();
        const std::optional<QByteArray> address = CoverholicProvider::imageAddress(*record.sourceId, site);
        // Every listed link is fetched over http or https, never with another scheme.
        if (!address || !(address->toLower().startsWith("http://") || address->toLower().startsWith("https://")))
            __builtin_trap();
    }
    return 0;
}
