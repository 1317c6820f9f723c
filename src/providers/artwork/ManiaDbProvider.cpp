/*
 * Asks the ManiaDB interface in several request types, one after another, until one yields a
 * cover. Each type takes a search answer, then one details request per listed album until the
 * judging accepts one, and finally the image. The search answer supplies only the count and the
 * ids; title and artist come from the details. All requests go through the memo, so types that
 * build the same address, or list the same album, cost no second request.
 */
#include "providers/artwork/ManiaDbProvider.h"

#include <algorithm>

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "providers/artwork/ArtworkFetch.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

namespace {
// The key opens the query string of every interface address, so callers add their own parameters
// with "&".
QByteArray interfaceAddress(const QString& path)
{
    return PercentEncoding::encodeUrl(Settings::service(u"maniadbApi"_s) + path)
        + "?key=" + PercentEncoding::queryValue(Settings::key(u"maniadb"_s));
}
} // namespace

std::optional<Candidate> ManiaDbProvider::parse()
{
    if (!name() || !artist())
        return std::nullopt;
    // The types run in ascending order, so album searches come before song searches, and a later
    // type is asked only when the earlier ones gave nothing.
    for (int type = 0; type < requestTypeCount; ++type) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        if (std::optional<Candidate> record = findArtwork(type))
            return record;
    }
    return std::nullopt;
}

std::optional<QByteArray> ManiaDbProvider::searchAddress(int type) const
{
    if (type < 0 || type >= requestTypeCount)
        return std::nullopt;
    // Types 0-5 search albums, 6-11 songs; within each half, options 1, 2, 4 with the artist,
    // then the same three without it.
    static constexpr int optionsOf[3] = {1, 2, 4};
    // Type 7, for example, searches songs (7 >= 6) with the artist (7 % 6 = 1) and option 2 (7 % 3
    // = 1); type 4 searches albums without the artist, also with option 2.
    const bool bySong = type >= 6;
    const bool withArtist = type % 6 < 3;
    const int options = optionsOf[type % 3];
    const std::optional<QString> subject = bySong ? name() : album();
    // A missing album or name is sent as an empty query value; the request is not skipped for it.
    QByteArray address = interfaceAddress(u"/api/search.asp"_s) + "&target=music&option=" + (bySong ? "song" : "album")
        + "&query="
        + PercentEncoding::queryValue(
                             SearchTerms::normalized(subject.value_or(QString()), options).value_or(QString()));
    if (withArtist) {
        address += "&option2=artist&query2="
            + PercentEncoding::queryValue(
                       SearchTerms::normalized(artist().value_or(QString()), options).value_or(QString()));
    }
    return address;
}

QByteArray ManiaDbProvider::detailsAddress(const QString& albumId)
{
    return interfaceAddress(u"/api/album.asp"_s) + "&a=" + PercentEncoding::queryValue(albumId);
}

std::optional<Candidate> ManiaDbProvider::findArtwork(int type)
{
    const std::optional<QByteArray> address = searchAddress(type);
    if (!address || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QString> answer = requests_.fetchText(*address);
    if (!answer)
        return std::nullopt;
    const std::optional<qint64> count = total(*answer);
    // A count of zero is a real answer and is noted as no results; an answer without a readable
    // count ends the type without that note.
    if (!count || *count == 0) {
        if (count)
            ProviderRequests::noteNoResults();
        return std::nullopt;
    }
    for (const QString& id : itemIds(*answer)) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        const std::optional<QString> details = requests_.fetchText(detailsAddress(id));
        // A failed details request ends this type, while details that arrive but lack a title or
        // artist only pass over the one album.
        if (!details)
            return std::nullopt;
        const std::optional<QPair<QString, QString>> titleAndArtist = albumDetails(*details);
        if (!titleAndArtist)
            continue;
        Candidate record;
        record.sourceId = id;
        record.album = titleAndArtist->first;
        record.artist = titleAndArtist->second;
        if (judgeCandidate(record) == 0)
            continue;
        // The first accepted album decides: a failure from here on gives nothing.
        const std::optional<QString> path = imagePath(id);
        if (!path)
            return std::nullopt;
        return ArtworkFetch::withCover(requests_, std::move(record),
                                       (Settings::service(u"maniadbImage"_s) + *path).toUtf8());
    }
    return std::nullopt;
}

// Reads the count from the first total element. "12abc" gives 12 and "-3" gives -3, while text
// without a leading digit gives none, so a missing number is not mistaken for zero.
std::optional<qint64> ManiaDbProvider::total(const QString& answer)
{
    const std::optional<QString> text = ProviderRequests::piece(answer, u"<total>"_s, 1);
    if (!text)
        return std::nullopt;
    const QString number = ProviderRequests::piece(*text, u"</total>"_s, 0)->trimmed();
    // Read like a plain decimal reader: an optional sign and the leading digits, saturating.
    const bool negative = number.startsWith(u'-');
    qsizetype at = (negative || number.startsWith(u'+')) ? 1 : 0;
    const qsizetype digitsStart = at;
    qint64 value = 0;
    for (; at < number.size() && number[at] >= u'0' && number[at] <= u'9'; ++at)
        value = std::min<qint64>(value * 10 + (number[at].unicode() - u'0'), qint64(1) << 53);
    if (at == digitsStart)
        return std::nullopt;
    return negative ? -value : value;
}

QStringList ManiaDbProvider::itemIds(const QString& answer)
{
    QStringList ids;
    const QStringList items = answer.split(u"<item id=\""_s);
    // Piece 0 is what stands before the first item and holds no id.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString id = *ProviderRequests::piece(items[i], u"\">"_s, 0);
        // The id goes into the details query and the image path; one that would change either
        // beyond its own place is passed over like a missing one.
        if (ProviderRequests::isPathSafeId(id))
            ids.append(id);
    }
    return ids;
}

// Both values stand in CDATA sections, where entities are not interpreted, so they are used as
// they are.
std::optional<QPair<QString, QString>> ManiaDbProvider::albumDetails(const QString& details)
{
    const std::optional<QString> shortTitle =
        ProviderRequests::cut(details, u"<maniadb:shorttitle><![CDATA["_s, u"]]></maniadb:shorttitle>"_s);
    if (!shortTitle)
        return std::nullopt;
    const std::optional<QString> artistName = ProviderRequests::cut(details, u"<name><![CDATA["_s, u"]]></name>"_s);
    if (!artistName)
        return std::nullopt;
    return QPair<QString, QString>(*shortTitle, *artistName);
}

// The directory is the first three characters: "123456" gives "123" and the file "123456_1_f.jpg".
// Being exactly three long, it can never be "." or "..", so it needs no check of its own.
std::optional<QString> ManiaDbProvider::imagePath(const QString& id)
{
    if (id.size() < 3)
        return std::nullopt;
    return u"/images/album/"_s + id.left(3) + u'/' + id + u"_1_f.jpg"_s;
}
