/*
 * Searches Bugs for albums and attaches the cover of the first entry the judging accepts. parse
 * hands the queries one by one to findArtwork, which fetches a result page, has albumEntries cut
 * it into candidates and judges them in page order. The album id found there is all that is needed
 * to build the image address, so no album page is opened. Pages and covers both go through the
 * provider's own memo.
 */
#include "providers/artwork/BugsProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "providers/artwork/ArtworkFetch.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {
const QString albumMarker = u"<dl class=\"albumInfo\">"_s;
const QString noResults = u"검색 결과가 없습니다"_s;
} // namespace

// The album stands first, so the queries that drop the second term search by album title alone. A
// missing album or artist becomes an empty string.
QStringList BugsProvider::queryList() const
{
    return ProviderRequests::queryList(album().value_or(QString()), artist().value_or(QString()), albumArtist());
}

std::optional<Candidate> BugsProvider::parse()
{
    if (!name() || !artist())
        return std::nullopt;
    return ProviderRequests::firstFound(queryList(), [this](const QString& query) { return findArtwork(query); });
}

std::optional<Candidate> BugsProvider::findArtwork(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QString> page = requests_.fetchText(searchAddress(*query));
    if (!page)
        return std::nullopt;
    // The reference is mutable so that the accepted entry can be moved on into withCover.
    for (Candidate& record : albumEntries(*page, albumPagePrefix())) {
        if (judgeCandidate(record) == 0)
            continue;
        // The first accepted album decides: a failure from here on gives nothing.
        const std::optional<QString> path = imagePath(*record.sourceId);
        if (!path)
            return std::nullopt;
        return ArtworkFetch::withCover(requests_, std::move(record),
                                       (Settings::service(u"bugsImage"_s) + *path).toUtf8());
    }
    return std::nullopt;
}

QList<Candidate> BugsProvider::albumEntries(const QString& page, const QString& prefix)
{
    QList<Candidate> entries;
    // Tested before the marker, so that a search without hits is noted as such and not as a page
    // whose layout was not recognised.
    if (page.contains(noResults)) {
        ProviderRequests::noteNoResults();
        return entries;
    }
    if (!page.contains(albumMarker)) {
        ProviderRequests::noteMissingMarker(albumMarker);
        return entries;
    }
    const QStringList pieces = page.split(albumMarker);
    // Piece 0 is the page before the first album, so entries begin at 1.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& entry = pieces[i];
        const std::optional<QString> id = ProviderRequests::cut(entry, prefix, u"\" class="_s);
        // The id becomes two path segments of the image address; one that would reach beyond
        // them is treated like a missing id.
        if (!id || !ProviderRequests::isPathSafeId(*id))
            continue;
        // The id without its last two characters becomes a directory of its own and needs its own
        // check: "..12" is no dot name as a whole, but shortened it is "..".
        if (id->size() > 2 && !ProviderRequests::isPathSafeId(id->chopped(2)))
            continue;
        const std::optional<QString> title = ProviderRequests::cut(entry, u"<strong>"_s, u"</strong>"_s);
        if (!title)
            continue;
        const std::optional<QString> artistName = ProviderRequests::cut(entry, u"class=\"artistname\">"_s, u"</"_s);
        if (!artistName)
            continue;
        Candidate record;
        record.sourceId = *id;
        record.album = HtmlEntities::replace(*title, HtmlEntities::spacedText);
        record.artist = HtmlEntities::replace(*artistName, HtmlEntities::spacedText);
        entries.append(record);
    }
    return entries;
}

// The id "123456" gives the directory "1234" and the file "123456.jpg".
std::optional<QString> BugsProvider::imagePath(const QString& id)
{
    if (id.size() < 2)
        return std::nullopt;
    return u"/album/images/original/"_s + id.chopped(2) + u'/' + id + u".jpg"_s;
}

QByteArray BugsProvider::searchAddress(const QString& query)
{
    // The query is appended already encoded, after the address has been encoded, so it does not go
    // through encoding twice.
    return PercentEncoding::encodeUrl(Settings::service(u"bugsSearch"_s) + u"/album"_s)
        + "?q=" + PercentEncoding::queryValue(query);
}

QString BugsProvider::albumPagePrefix()
{
    return Settings::service(u"bugsMusic"_s) + u"/album/"_s;
}
