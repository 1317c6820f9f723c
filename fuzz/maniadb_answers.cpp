// Fuzzes the cutting of ManiaDB search and album answers.
#include "ArtworkFuzzText.h"
#include "providers/artwork/ManiaDbProvider.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList markers = {
        u"<total>"_s,
        u"</total>"_s,
        u"<item id=\""_s,
        u"\">"_s,
        u"<maniadb:shorttitle><![CDATA["_s,
        u"]]></maniadb:shorttitle>"_s,
        u"<name><![CDATA["_s,
        u"]]></name>"_s,
    };
    const QString answer = artworkFuzzText(data, size, markers);
    ManiaDbProvider::total(answer);
    for (const QString& id : ManiaDbProvider::itemIds(answer)) {
        // An accepted id cannot add keys to the details query nor leave its image path segment.
        if (id.isEmpty() || id.contains(u'&') || id.contains(u'/') || id.contains(u'='))
            __builtin_trap();
        const std::optional<QString> path = ManiaDbProvider::imagePath(id);
        if (path && path->count(u'/') != 4)
            __builtin_trap();
    }
    if (const auto details = ManiaDbProvider::albumDetails(answer);
        details && (details->first.isEmpty() || details->second.isEmpty()))
        __builtin_trap();
    return 0;
}
