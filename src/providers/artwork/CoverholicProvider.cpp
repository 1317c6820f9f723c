/*
 * Searches Coverholic by album title and takes the image of the first listed cover that the
 * judging accepts. findArtwork fetches the result page, coverEntries turns it into candidates that
 * carry the image link as their sourceId, and imageAddress makes an address of that link.
 * imageAddress is used twice: while parsing only to drop unusable links, and after the judging
 * with the real site address.
 */
#include "providers/artwork/CoverholicProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "providers/artwork/ArtworkFetch.h"
#include "search/HtmlEntities.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

namespace {
const QString coverMarker = u"<td class=\"rst_img\">"_s;
const QString linkMarker = u"<a id=\"thumb1\" href=\""_s;
const QString textMarker = u"<td class=\"rst_txt\"><p>"_s;

bool startsWithHttpScheme(const QString& link)
{
    for (const QString& scheme : {u"http://"_s, u"https://"_s}) {
        if (link.startsWith(scheme, Qt::CaseInsensitive)) {
            const QString rest = link.mid(scheme.size());
            return !rest.isEmpty() && !rest.startsWith(u'/') && !rest.startsWith(u'\\');
        }
    }
    return false;
}
} // namespace

// The same title in three normalisations; the artist is left to the judging of the entries.
// Without an album all entries are empty, and findArtwork sends nothing for an empty query.
QStringList CoverholicProvider::queryList() const
{
    const std::optional<QString> theAlbum = album();
    QStringList queries{QString()};
    for (int options : {1, 2, 4})
        queries.append(SearchTerms::normalized(theAlbum.value_or(QString()), options).value_or(QString()));
    return queries;
}

std::optional<Candidate> CoverholicProvider::parse()
{
    if (!name() || !artist())
        return std::nullopt;
    return ProviderRequests::firstFound(queryList(), [this](const QString& query) { return findArtwork(query); });
}

std::optional<Candidate> CoverholicProvider::findArtwork(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QString> page = requests_.fetchText(searchAddress(*query));
    if (!page)
        return std::nullopt;
    const QString site = Settings::service(u"coverholic"_s);
    for (Candidate& record : coverEntries(*page)) {
        if (judgeCandidate(record) == 0)
            continue;
        // The first accepted cover decides: a failure from here on gives nothing.
        const std::optional<QByteArray> address = imageAddress(*record.sourceId, site);
        if (!address)
            return std::nullopt;
        return ArtworkFetch::withCover(requests_, std::move(record), *address);
    }
    return std::nullopt;
}

QList<Candidate> CoverholicProvider::coverEntries(const QString& page)
{
    QList<Candidate> entries;
    // Comes before the marker test so that an empty result is noted as no results and not as a
    // missing marker.
    if (page.contains(u"No covers found"_s)) {
        ProviderRequests::noteNoResults();
        return entries;
    }
    if (!page.contains(coverMarker)) {
        ProviderRequests::noteMissingMarker(coverMarker);
        return entries;
    }
    const QStringList pieces = page.split(coverMarker);
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString& entry = pieces[i];
        // The link is an attribute value, so "&amp;" in it stands for "&" of the address.
        std::optional<QString> link = ProviderRequests::cut(entry, linkMarker, u"\""_s);
        // Decoding must come before the check and the storing, since the link is later requested
        // exactly as it is kept here.
        if (link)
            link = HtmlEntities::decodeAttribute(*link);
        // A link that would be fetched with another scheme, or not at all, counts as missing.
        if (!link || !imageAddress(*link, QString()))
            continue;
        const std::optional<QString> title = ProviderRequests::cut(entry, textMarker, u"</p>"_s);
        if (!title)
            continue;
        // Title and artist are neighbouring paragraphs of one cell. The title is the first; for
        // the artist the cell is cut out again and searched for the paragraph that follows
        // directly on the end of the first.
        const std::optional<QString> cell = ProviderRequests::piece(entry, textMarker, 1);
        const std::optional<QString> artistName =
            cell ? ProviderRequests::cut(*cell, u"</p><p>"_s, u"</p>"_s) : std::nullopt;
        if (!artistName)
            continue;
        Candidate record;
        record.sourceId = *link;
        record.album = HtmlEntities::replace(*title, HtmlEntities::spacedText);
        record.artist = HtmlEntities::replace(*artistName, HtmlEntities::spacedText);
        entries.append(record);
    }
    return entries;
}

std::optional<QByteArray> CoverholicProvider::imageAddress(const QString& link, const QString& siteAddress)
{
    if (link.isEmpty())
        return std::nullopt;
    // One such character anywhere refuses the whole link; nothing is trimmed or encoded, so a link
    // with a space in its file name is left out as well.
    for (QChar c : link) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace() || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // For a site S, "/a.jpg" becomes "S//a.jpg". A link that begins with two slashes also lands
    // here and stays a path on the site instead of naming another host.
    if (link.startsWith(u'/'))
        return (siteAddress + u'/' + link).toUtf8();
    if (startsWithHttpScheme(link))
        return link.toUtf8();
    return std::nullopt;
}

QByteArray CoverholicProvider::searchAddress(const QString& query)
{
    return PercentEncoding::encodeUrl(Settings::service(u"coverholic"_s) + u"/"_s)
        + "?page=1&opt=all&sch=" + PercentEncoding::queryValue(query);
}
