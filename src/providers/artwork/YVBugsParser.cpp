/*
 * Finds an album cover on the Bugs music site by searching its album pages and checking the listed
 * albums against the song. Queries are tried from album with artist down to album alone, and each
 * result page is cut into records by fixed pieces of its HTML. The first record that passes the
 * validation settles that query: its id gives the image address, and the cover is loaded from
 * there. Cancellation is checked before each request.
 */
#include "providers/artwork/YVBugsParser.h"

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/artwork/YVArtworkFetch.h"

using namespace Qt::StringLiterals;

namespace {
const QString albumMarker = u"<dl class=\"albumInfo\">"_s;
const QString noResults = u"검색 결과가 없습니다"_s;

QString normalised(const std::optional<QString>& text, int options)
{
    return YVSong::makeStringAppropriateForSearch(text.value_or(QString()), options).value_or(QString());
}

QString joined(const QString& first, const QString& second)
{
    return first + u'+' + second;
}

// Takes the text between the first start marker and the next end marker, and treats an empty value
// as missing. Without an end marker the rest of the entry is returned, so callers that need a
// strict format must check the value themselves.
std::optional<QString> cut(const QString& entry, const QString& start, const QString& end)
{
    const std::optional<QString> after = YVArtworkFetch::piece(entry, start, 1);
    if (!after)
        return std::nullopt;
    const std::optional<QString> value = YVArtworkFetch::piece(*after, end, 0);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}
}

QStringList YVBugsParser::queryList() const
{
    const std::optional<QString> theAlbum = album();
    const std::optional<QString> theArtist = artist();
    const std::optional<QString> theAlbumArtist = albumArtist();
    // The empty first element is no query; it gives parse a predecessor to compare the first real
    // query with.
    QStringList queries{QString()};
    for (int options : {1, 2, 4})
        queries.append(joined(normalised(theAlbum, options), normalised(theArtist, options)));
    // Without an album artist these three queries are left out, so the list holds seven elements
    // instead of ten.
    if (!theAlbumArtist.value_or(QString()).isEmpty()) {
        for (int options : {1, 2, 4})
            queries.append(joined(normalised(theAlbum, options), normalised(theAlbumArtist, options)));
    }
    for (int options : {1, 2, 4})
        queries.append(normalised(theAlbum, options));
    return queries;
}

std::optional<YVResult> YVBugsParser::parse()
{
    if (!name() || !artist())
        return std::nullopt;
    const QStringList queries = queryList();
    for (qsizetype i = 1; i < queries.size(); ++i) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        // Different options often normalise to the same text; skipping a query equal to its
        // neighbour saves a repeated request.
        if (queries[i] == queries[i - 1])
            continue;
        if (std::optional<YVResult> record = getBugsAlbum(queries[i]))
            return record;
    }
    return std::nullopt;
}

std::optional<YVResult> YVBugsParser::getBugsAlbum(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QString> page = YVArtworkFetch::getText(searchAddress(*query));
    if (!page)
        return std::nullopt;
    for (YVResult& record : albumEntries(*page, albumPagePrefix())) {
        // A result of 0 means the album does not fit the song, and the next entry is tried.
        if (checkValidationOfSearchResult(record) == 0)
            continue;
        // The first accepted album decides: a failure from here on gives nothing.
        if (WorkQueue::isCancelled())
            return std::nullopt;
        const std::optional<QString> path = imagePath(*record.bugsID);
        if (!path)
            return std::nullopt;
        // The path is joined without percent-encoding, which works because albumEntries lets
        // through only ids made of unreserved characters.
        const std::optional<QImage> cover
            = YVArtworkFetch::getCover((Settings::service(u"bugsImage"_s) + *path).toUtf8());
        if (!cover)
            return std::nullopt;
        record.artwork = cover;
        return record;
    }
    return std::nullopt;
}

QList<YVResult> YVBugsParser::albumEntries(const QString& page, const QString& prefix)
{
    QList<YVResult> entries;
    if (page.contains(noResults) || !page.contains(albumMarker))
        return entries;
    const QStringList pieces = page.split(albumMarker);
    // Piece 0 is the page before the first album, so the walk starts at 1. An entry lacking an id,
    // title or artist is skipped without ending the walk.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& entry = pieces[i];
        const std::optional<QString> id = cut(entry, prefix, u"\" class="_s);
        // The id becomes two path segments of the image address; one that would reach beyond
        // them is treated like a missing id.
        if (!id || !YVArtworkFetch::isPathSafeId(*id))
            continue;
        // The folder segment is the id without its last two characters and can be unsafe when the
        // id is not: "..12" passes as a whole but leaves "..". Shorter ids are exempt because
        // nothing would remain to check.
        if (id->size() > 2 && !YVArtworkFetch::isPathSafeId(id->chopped(2)))
            continue;
        const std::optional<QString> title = cut(entry, u"<strong>"_s, u"</strong>"_s);
        if (!title)
            continue;
        const std::optional<QString> artistName = cut(entry, u"class=\"artistname\">"_s, u"</"_s);
        if (!artistName)
            continue;
        YVResult record;
        record.bugsID = *id;
        record.album = YVArtworkFetch::replaceEntities(*title);
        record.artist = YVArtworkFetch::replaceEntities(*artistName);
        entries.append(record);
    }
    return entries;
}

std::optional<QString> YVBugsParser::imagePath(const QString& id)
{
    if (id.size() < 2)
        return std::nullopt;
    // The folder is the id less its last two characters: "1234567" gives
    // "/album/images/original/12345/1234567.jpg".
    return u"/album/images/original/"_s + id.chopped(2) + u'/' + id + u".jpg"_s;
}

QByteArray YVBugsParser::searchAddress(const QString& query)
{
    // The query is encoded apart from the address, so that its plus signs stay separators.
    return Http::encodeUrl(Settings::service(u"bugsSearch"_s) + u"/album"_s) + "?q="
        + YVArtworkFetch::queryValue(query);
}

// Serves as the marker in front of each album id, so the configured address must match the links
// exactly as the result page writes them.
QString YVBugsParser::albumPagePrefix()
{
    return Settings::service(u"bugsMusic"_s) + u"/album/"_s;
}
