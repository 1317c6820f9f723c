/*
 * Looks up plain lyrics on the Gasazip site in two requests per query: a search page, then the
 * page of the chosen hit. The search page is walked hit by hit, and each usable one is judged
 * against the song until one is accepted. Its number then leads to the lyrics page, whose text is
 * cut out of the table cell and cleaned. Both pages are read by fixed pieces of HTML, so a change
 * in the site's markup shows up as no result. Cancellation is checked before each of the two
 * requests.
 */
#include "providers/lyrics/GasazipProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "search/CharacterReferences.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {

const QString noResults = u"0개의 가사가 검색"_s;
const QString hitMarker = u"view.html?no="_s;

} // namespace

std::optional<Candidate> GasazipProvider::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    // The album artist may be missing and is passed on as it is, whereas title and artist are
    // required above.
    return ProviderRequests::firstFound(ProviderRequests::queryList(*songName, *songArtist, albumArtist()),
                                        [this](const QString& query) { return findLyrics(query); });
}

std::optional<Candidate> GasazipProvider::findLyrics(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> search = searchUrl(Settings::service(u"gasazip"_s), *query);
    if (!search)
        return std::nullopt;
    const std::optional<QString> searchPage = requests_.fetchText(*search);
    if (!searchPage)
        return std::nullopt;
    // A judgement of 0 refuses the hit and lets the walk go on to the next one on the page.
    std::optional<Candidate> record =
        firstAcceptedHit(*searchPage, [this](Candidate& hit) { return judgeCandidate(hit) != 0; });
    // Once a hit is accepted no other is tried: every failure from here gives none.
    if (!record || WorkQueue::isCancelled())
        return std::nullopt;
    // Reading sourceId without a check relies on hitFromPiece, which gives no record without an
    // id.
    const std::optional<QByteArray> url = lyricsUrl(Settings::service(u"gasazip"_s), *record->sourceId);
    if (!url)
        return std::nullopt;
    const std::optional<QString> lyricsPage = requests_.fetchText(*url);
    if (!lyricsPage)
        return std::nullopt;
    std::optional<QString> lyrics = lyricsFromLyricsPage(*lyricsPage);
    if (!lyrics)
        return std::nullopt;
    record->lyricsString = *lyrics;
    return record;
}

std::optional<QByteArray> GasazipProvider::searchUrl(const QString& baseUrl, const QString& query)
{
    // "&" and "=" also escaped, so that a title or artist cannot add or end query parameters.
    const std::optional<QByteArray> value = PercentEncoding::encodeUrlEscaping(query, u"&=");
    if (!value || value->isEmpty())
        return std::nullopt;
    // Address and query are encoded separately, because the stricter escaping of the query would
    // also hit the "=" that belongs to the address.
    return PercentEncoding::encodeUrl(baseUrl + u"/search.html?word="_s) + *value;
}

std::optional<QByteArray> GasazipProvider::lyricsUrl(const QString& baseUrl, const QString& gasazipID)
{
    // The number comes from a web page, so it is checked again here even though hitFromPiece
    // already did; this method can also be called on its own.
    if (!ProviderRequests::isPlainToken(gasazipID))
        return std::nullopt;
    return PercentEncoding::encodeUrl(baseUrl + u"/view.html?no="_s + gasazipID);
}

bool GasazipProvider::isNoResultsPage(const QString& page)
{
    // A match behind a digit is part of a larger count, so the search continues after it. Only a
    // match that stands alone is noted as no results.
    for (qsizetype found = page.indexOf(noResults); found >= 0;
         found = page.indexOf(noResults, found + noResults.size())) {
        if (found == 0 || !page.at(found - 1).isDigit()) {
            ProviderRequests::noteNoResults();
            return true;
        }
    }
    return false;
}

std::optional<Candidate> GasazipProvider::hitFromPiece(const QString& hitPiece)
{
    // A piece looks like 123">Title - Artist</a> and more: the id is the text before the first
    // quote and bracket, the link text follows them.
    const std::optional<QString> id = ProviderRequests::piece(hitPiece, u"\">"_s, 0);
    if (!id || !ProviderRequests::isPlainToken(*id))
        return std::nullopt;
    const std::optional<QString> linkText = ProviderRequests::piece(hitPiece, u"\">"_s, 1);
    // The title ends at the first " - ", so a title that itself contains this separator is cut
    // short there.
    const std::optional<QString> title = ProviderRequests::piece(linkText, u" - "_s, 0);
    if (!title || title->isEmpty())
        return std::nullopt;
    const std::optional<QString> artistName =
        linkText ? ProviderRequests::cut(*linkText, u" - "_s, u"</a>"_s) : std::nullopt;
    if (!artistName)
        return std::nullopt;

    Candidate hit;
    hit.sourceId = *id;
    hit.artist = HtmlEntities::replace(*artistName, HtmlEntities::spacedText);
    hit.name = HtmlEntities::replace(*title, HtmlEntities::spacedText);
    return hit;
}

std::optional<Candidate> GasazipProvider::firstAcceptedHit(const QString& page,
                                                           const std::function<bool(Candidate&)>& accept)
{
    if (isNoResultsPage(page))
        return std::nullopt;
    qsizetype start = page.indexOf(hitMarker);
    while (start >= 0) {
        // Stepping over the marker makes the piece begin with the number. The piece ends at the
        // next marker, or at the end of the page for the last hit.
        start += hitMarker.size();
        const qsizetype next = page.indexOf(hitMarker, start);
        const qsizetype end = next < 0 ? page.size() : next;
        std::optional<Candidate> hit = hitFromPiece(page.mid(start, end - start));
        if (hit && accept(*hit))
            return hit;
        // When no marker follows, next is -1 and ends the loop.
        start = next;
    }
    return std::nullopt;
}

QList<Candidate> GasazipProvider::hitsFromSearchPage(const QString& page)
{
    QList<Candidate> hits;
    // Refusing every hit makes the walk run through the whole page, while the copies collect in
    // the list.
    firstAcceptedHit(page, [&hits](Candidate& hit) {
        hits.append(hit);
        return false;
    });
    return hits;
}

std::optional<QString> GasazipProvider::lyricsFromLyricsPage(const QString& page)
{
    // The cuts narrow step by step: behind the title's class, into the next table cell, up to its
    // end, and short of any table nested inside it.
    const std::optional<QString> afterTitle = ProviderRequests::piece(page, u"class=\"blackbb\">"_s, 1);
    const std::optional<QString> cell =
        ProviderRequests::piece(ProviderRequests::piece(afterTitle, u"<td>"_s, 1), u"</td>"_s, 0);
    std::optional<QString> lyrics = ProviderRequests::piece(cell, u"<table"_s, 0);
    if (!lyrics || lyrics->isEmpty())
        return std::nullopt;
    // The tags are removed without a line break in their place, so lines stay apart only where the
    // page's own text breaks them.
    lyrics->replace(u"<br />"_s, QString());
    // The lyrics page spaces its lines with "&nbsp;" ahead of the entities every site's text has.
    static constexpr HtmlEntities::Replacement spaces[] = {{u"&nbsp;", u" "}};
    // The replacements run from the inside out: the non-breaking spaces, then the common entities,
    // and the character references last.
    return CharacterReferences::decode(
        HtmlEntities::replace(HtmlEntities::replace(*lyrics, spaces), HtmlEntities::spacedText));
}
