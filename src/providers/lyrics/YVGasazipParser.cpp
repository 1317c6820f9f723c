/*
 * Searches the Gasazip site for one query after another until a listed hit is accepted and its
 * lyrics page can be read. For each query getGasazipLyrics fetches the search page, lets
 * firstAcceptedHit offer the hits to the validation, and fetches the lyrics of the accepted one.
 * The functions that cut pages work on text alone and send nothing. The query list, the query
 * encoding and the id check come from YVNaverParser, so a change there changes the requests made
 * here.
 */
#include "providers/lyrics/YVGasazipParser.h"

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"
#include "providers/lyrics/YVNaverParser.h"

using namespace Qt::StringLiterals;

namespace {

// Piece k of the text cut at every occurrence of the marker; none when there is no piece k.
std::optional<QString> piece(const std::optional<QString>& text, const QString& marker, int k)
{
    // A missing text stays missing, which lets calls be nested and only the final result be
    // tested.
    if (!text)
        return std::nullopt;
    qsizetype start = 0;
    for (int i = 0; i < k; ++i) {
        const qsizetype found = text->indexOf(marker, start);
        if (found < 0)
            return std::nullopt;
        start = found + marker.size();
    }
    qsizetype end = text->indexOf(marker, start);
    if (end < 0)
        end = text->size();
    // For "a-b-c", marker "-" and k = 1, start moves to 2, the next marker is at 3, and the piece
    // is "b". With k = 3 the loop runs out of markers and gives none. Piece 0 of a text without
    // the marker is the whole text.
    return text->mid(start, end - start);
}

const QString noResults = u"0개의 가사가 검색"_s;
// Cutting the page here makes the text of each hit begin with its id.
const QString hitMarker = u"view.html?no="_s;

// The request time-out of the providers, 20 seconds; "services/timeoutMs" lets a test shorten it.
int requestTimeoutMs()
{
    const int configured = Settings::value(u"services/timeoutMs"_s, 20000).toInt();
    return configured > 0 ? configured : 20000;
}

// An answer counts only when it arrived with a success status; an error page is not the page
// asked for, whatever it contains.
std::optional<QString> fetchPage(const QByteArray& url)
{
    const HttpResponse response = Http::get(url, requestTimeoutMs());
    if (!response.ok || response.status < 200 || response.status >= 300)
        return std::nullopt;
    return TextCodec::decode(response.body, TextCodec::Encoding::Utf8);
}

void replaceEntities(QString& text)
{
    // The spaces are added whatever stands around: "A&amp;B" becomes "A & B", while "A &amp; B"
    // gets two spaces on each side. They also keep "&amp;quot;" from turning into a quote, as it
    // becomes " & quot;" before the next replacement runs.
    text.replace(u"&amp;"_s, u" & "_s);
    text.replace(u"&quot;"_s, u" \" "_s);
    text.replace(u"&apos;"_s, u"'"_s);
}

}  // namespace

std::optional<YVResult> YVGasazipParser::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    const QStringList queries = YVNaverParser::queryList(*songName, *songArtist, albumArtist());
    // Entry 0 is the empty string and is there only to be compared with entry 1.
    for (qsizetype i = 1; i < queries.size(); ++i) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        // Only neighbours are compared. When a further clean-up of the same words changes nothing,
        // the repeated query is not sent again.
        if (queries[i] == queries[i - 1])
            continue;
        // A failed request, an empty result and a rejected hit all look the same here and lead to
        // the next query.
        if (std::optional<YVResult> record = getGasazipLyrics(queries[i]))
            return record;
    }
    return std::nullopt;
}

std::optional<YVResult> YVGasazipParser::getGasazipLyrics(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> search = searchUrl(Settings::service(u"gasazip"_s), *query);
    if (!search)
        return std::nullopt;
    const std::optional<QString> searchPage = fetchPage(*search);
    if (!searchPage)
        return std::nullopt;
    // The hit is passed by reference, so anything the validation sets in it stays in the record
    // that is returned.
    std::optional<YVResult> record = firstAcceptedHit(*searchPage, [this](YVResult& hit) {
        return checkValidationOfSearchResult(hit) != 0;
    });
    // Once a hit is accepted no other is tried: every failure from here gives none.
    if (!record || WorkQueue::isCancelled())
        return std::nullopt;
    // The id can be dereferenced because hitFromPiece sets it in every hit it returns.
    const std::optional<QByteArray> url = lyricsUrl(Settings::service(u"gasazip"_s), *record->gasazipID);
    if (!url)
        return std::nullopt;
    const std::optional<QString> lyricsPage = fetchPage(*url);
    if (!lyricsPage)
        return std::nullopt;
    std::optional<QString> lyrics = lyricsFromLyricsPage(*lyricsPage);
    if (!lyrics)
        return std::nullopt;
    record->lyricsString = *lyrics;
    return record;
}

std::optional<QByteArray> YVGasazipParser::searchUrl(const QString& baseUrl, const QString& query)
{
    const QByteArray value = YVNaverParser::encodeQueryValue(query);
    if (value.isEmpty())
        return std::nullopt;
    // The query is encoded separately and comes last, so an "&" or "=" in it cannot start another
    // parameter.
    return Http::encodeUrl(baseUrl + u"/search.html?word="_s) + value;
}

std::optional<QByteArray> YVGasazipParser::lyricsUrl(const QString& baseUrl, const QString& gasazipID)
{
    // The id is taken from a page; with letters and digits only it cannot add a parameter or alter
    // the path.
    if (!YVNaverParser::isPlainToken(gasazipID))
        return std::nullopt;
    return Http::encodeUrl(baseUrl + u"/view.html?no="_s + gasazipID);
}

bool YVGasazipParser::isNoResultsPage(const QString& page)
{
    for (qsizetype found = page.indexOf(noResults); found >= 0;
         found = page.indexOf(noResults, found + noResults.size())) {
        // "10개의 가사가 검색" also contains the notice, starting at its 0. The digit 1 before it shows a
        // real count, so that match is passed over and the search goes on behind it.
        if (found == 0 || !page.at(found - 1).isDigit())
            return true;
    }
    return false;
}

std::optional<YVResult> YVGasazipParser::hitFromPiece(const QString& hitPiece)
{
    // The piece starts right after the hit marker: for 123">Song - Singer and a closing link tag,
    // the id is "123", the title "Song" and the artist "Singer".
    const std::optional<QString> id = piece(hitPiece, u"\">"_s, 0);
    if (!id || !YVNaverParser::isPlainToken(*id))
        return std::nullopt;
    const std::optional<QString> linkText = piece(hitPiece, u"\">"_s, 1);
    std::optional<QString> title = piece(linkText, u" - "_s, 0);
    if (!title || title->isEmpty())
        return std::nullopt;
    std::optional<QString> artistName = piece(piece(linkText, u" - "_s, 1), u"</a>"_s, 0);
    if (!artistName || artistName->isEmpty())
        return std::nullopt;
    // Entities are replaced after the cutting, so a decoded character can never be taken for part
    // of a marker.
    replaceEntities(*title);
    replaceEntities(*artistName);

    YVResult hit;
    hit.gasazipID = *id;
    hit.artist = *artistName;
    hit.name = *title;
    return hit;
}

std::optional<YVResult> YVGasazipParser::firstAcceptedHit(const QString& page,
                                                          const std::function<bool(YVResult&)>& accept)
{
    // The notice is tested before any hit, so links on an empty result page are not offered.
    if (isNoResultsPage(page))
        return std::nullopt;
    qsizetype start = page.indexOf(hitMarker);
    while (start >= 0) {
        start += hitMarker.size();
        const qsizetype next = page.indexOf(hitMarker, start);
        const qsizetype end = next < 0 ? page.size() : next;
        std::optional<YVResult> hit = hitFromPiece(page.mid(start, end - start));
        // A piece that cannot be read as a hit is skipped without calling accept. The first hit
        // accepted ends the walk, so later ones are not judged.
        if (hit && accept(*hit))
            return hit;
        start = next;
    }
    return std::nullopt;
}

QList<YVResult> YVGasazipParser::hitsFromSearchPage(const QString& page)
{
    QList<YVResult> hits;
    // Refusing every hit makes the walk visit the whole page; its own result is then none and is
    // ignored.
    firstAcceptedHit(page, [&hits](YVResult& hit) {
        hits.append(hit);
        return false;
    });
    return hits;
}

std::optional<QString> YVGasazipParser::lyricsFromLyricsPage(const QString& page)
{
    // Read from the inside out: the text after the class marker, its first table cell, that cell
    // up to its end, and of this only what precedes a nested table.
    std::optional<QString> lyrics =
        piece(piece(piece(piece(page, u"class=\"blackbb\">"_s, 1), u"<td>"_s, 1), u"</td>"_s, 0), u"<table"_s, 0);
    if (!lyrics || lyrics->isEmpty())
        return std::nullopt;
    // Break tags are removed without a substitute, so the line ends are those already in the page
    // text.
    lyrics->replace(u"<br />"_s, QString());
    lyrics->replace(u"&nbsp;"_s, u" "_s);
    // This runs before the references are decoded: an escaped ampersand followed by "#" becomes "
    // & #" and no longer has the form of a reference.
    replaceEntities(*lyrics);
    return replaceDecimalUnicodeWithString(*lyrics);
}
