// Fuzzes the cutting of Bugs album search pages and of cover answers.
#include <QByteArray>

#include "ArtworkFuzzText.h"
#include "providers/artwork/ArtworkFetch.h"
#include "providers/artwork/BugsProvider.h"

using namespace Qt::StringLiterals;

// Each input is used twice: expanded into a search page whose cut entries must hold to the checks
// below, and raw as a cover answer. A broken rule traps, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString prefix = u"http://music.bugs.test/album/"_s;
    static const QStringList markers = {
        u"<dl class=\"albumInfo\">"_s,
        prefix,
        u"\" class="_s,
        u"<strong>"_s,
        u"</strong>"_s,
        u"class=\"artistname\">"_s,
        u"</"_s,
        u"검색 결과가 없습니다"_s,
        u"&amp;"_s,
        u"&quot;"_s,
        u"&apos;"_s,
    };
    // Byte 2 becomes the prefix that albumEntries is given, and byte 10 becomes "&quot;", so no
    // input byte yields a bare newline.
    const QString page = artworkFuzzText(data, size, markers);
    for (const Candidate& record : BugsProvider::albumEntries(page, prefix)) {
        // Presence is tested first, since the isEmpty calls dereference the optionals.
        if (!record.sourceId || !record.album || !record.artist || record.sourceId->isEmpty() || record.album->isEmpty()
            || record.artist->isEmpty())
            __builtin_trap();
        // An id may be refused; only a returned path is checked.
        const std::optional<QString> path = BugsProvider::imagePath(*record.sourceId);
        // An accepted id never reaches outside the two image path segments.
        if (path && (path->contains(u"/../"_s) || path->count(u'/') != 5))
            __builtin_trap();
    }
    // The result is ignored: only a crash while reading counts. fromRawData wraps the fuzzer's
    // buffer without copying it.
    ArtworkFetch::isCompleteJpeg(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
