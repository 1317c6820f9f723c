/*
 * Searches the Naver lyrics search for one query after another and returns the first record that
 * the validation accepts. For each query getNaverLyrics takes a single track id from the search
 * page, fetches that track's lyrics page and has the record read from it judged. A rejected record
 * leads to the next query, not to another track of the same page. queryList, encodeQueryValue and
 * isPlainToken serve YVGasazipParser as well, so changing them affects both providers.
 */
#include "providers/lyrics/YVNaverParser.h"

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

// Piece k of the text cut at every occurrence of the marker; none when there is no piece k.
std::optional<QString> piece(const std::optional<QString>& text, const QString& marker, int k)
{
    // None in gives none out, so nested cuts need only one test at the end.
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
    // Two markers in a row enclose an empty piece, not a missing one: "a||b" with marker "|" and k
    // = 1 gives an empty string. Callers that need content therefore test for empty as well.
    return text->mid(start, end - start);
}

const QString noResults = u"검색결과가 없습니다"_s;
const QString ageRestricted = u"해당 컨텐츠는 19세 미만의 청소년은 이용하실 수 없습니다"_s;
// The text before the attribute is part of the marker, because other elements may carry a title
// too.
const QString titleMarker = u"return false;\" title=\""_s;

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

}  // namespace

std::optional<YVResult> YVNaverParser::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    const QStringList queries = queryList(*songName, *songArtist, albumArtist());
    // Starts at 1, since entry 0 is an empty placeholder that gives the comparison below a left
    // neighbour.
    for (qsizetype i = 1; i < queries.size(); ++i) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        if (queries[i] == queries[i - 1])
            continue;
        // A query that fails for whatever reason, a failed request included, does not stop the
        // ones after it.
        if (std::optional<YVResult> record = getNaverLyrics(queries[i]))
            return record;
    }
    return std::nullopt;
}

std::optional<YVResult> YVNaverParser::getNaverLyrics(const std::optional<QString>& query)
{
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> search = searchUrl(Settings::service(u"naverSearch"_s), *query);
    if (!search)
        return std::nullopt;
    const std::optional<QString> searchPage = fetchPage(*search);
    if (!searchPage)
        return std::nullopt;
    const std::optional<QString> trackId = trackIdFromSearchPage(*searchPage);
    // Stands between the two requests, so a cancelled search does not fetch the lyrics page.
    if (!trackId || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> url = lyricsUrl(Settings::service(u"naverMusic"_s), *trackId);
    if (!url)
        return std::nullopt;
    const std::optional<QString> lyricsPage = fetchPage(*url);
    if (!lyricsPage)
        return std::nullopt;
    std::optional<YVResult> record = recordFromLyricsPage(*lyricsPage);
    // The record is judged with its lyrics already in it, so a rejected one has cost both
    // requests. Only 0 means rejected.
    if (!record || checkValidationOfSearchResult(*record) == 0)
        return std::nullopt;
    return record;
}

QStringList YVNaverParser::queryList(const QString& name, const QString& artist,
                                     const std::optional<QString>& albumArtist)
{
    const auto n = [](const QString& text, int options) {
        // A text that normalises to nothing becomes an empty string, so each query keeps its place
        // in the list.
        return makeStringAppropriateForSearch(text, options).value_or(QString());
    };
    const auto pair = [&](const QString& first, const QString& second, int options) {
        // The "+" is written even when one half is empty: "A" with an empty artist gives "A+".
        return n(first, options) + u'+' + n(second, options);
    };
    const int optionsInTurn[] = {YVSearchPlusSeparated, YVSearchStripPunctuation, YVSearchStripAdditions};
    // The list has seven entries, or ten with an album artist: the placeholder, then groups of
    // three that use the options in the same order.
    QStringList queries{QString()};
    for (int options : optionsInTurn)
        queries << pair(name, artist, options);
    if (albumArtist && !albumArtist->isEmpty()) {
        for (int options : optionsInTurn)
            queries << pair(name, *albumArtist, options);
    }
    // The queries by title alone come last, as they match the most songs and are tried only when
    // the pairs gave nothing.
    for (int options : optionsInTurn)
        queries << n(name, options);
    return queries;
}

QByteArray YVNaverParser::encodeQueryValue(const QString& query)
{
    QByteArray encoded = Http::encodeUrl(query);
    // Replaced in the encoded bytes, so the new percent signs do not go through the encoder
    // themselves. "A&B" thus reaches the address as "A%26B" and stays one value.
    encoded.replace('&', "%26");
    encoded.replace('=', "%3D");
    return encoded;
}

bool YVNaverParser::isPlainToken(const QString& value)
{
    // Without this an empty id would pass, since the loop would find nothing to refuse.
    if (value.isEmpty())
        return false;
    for (QChar c : value) {
        const char16_t u = c.unicode();
        // The ranges are spelled out because the letter and digit tests of QChar also accept
        // Hangul and full-width digits.
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return false;
    }
    return true;
}

std::optional<QByteArray> YVNaverParser::searchUrl(const QString& baseUrl, const QString& query)
{
    const QByteArray value = encodeQueryValue(query);
    // An empty value covers both an empty query and one that could not be encoded.
    if (value.isEmpty())
        return std::nullopt;
    return Http::encodeUrl(baseUrl + u"/search.naver?where=music_lyric&query="_s) + value;
}

std::optional<QByteArray> YVNaverParser::lyricsUrl(const QString& baseUrl, const QString& trackId)
{
    if (!isPlainToken(trackId))
        return std::nullopt;
    return Http::encodeUrl(baseUrl + u"/lyric/index.nhn?trackId="_s + trackId);
}

std::optional<QString> YVNaverParser::trackIdFromSearchPage(const QString& page)
{
    // Tested first, so that a track link elsewhere on an empty result page is not taken for a hit.
    if (page.contains(noResults))
        return std::nullopt;
    // For trackId=123" the outer cut ends at the quote and gives "123". Only the first track link
    // of the page is looked at.
    const std::optional<QString> trackId = piece(piece(page, u"trackId="_s, 1), u"\""_s, 0);
    if (!trackId || !isPlainToken(*trackId))
        return std::nullopt;
    return trackId;
}

std::optional<YVResult> YVNaverParser::recordFromLyricsPage(const QString& page)
{
    const std::optional<QString> afterTitleMarker = piece(page, titleMarker, 1);
    const std::optional<QString> title = piece(afterTitleMarker, u"\""_s, 0);
    if (!title || title->isEmpty())
        return std::nullopt;
    // The artist is the next title attribute after the song's own, searched only up to a further
    // song marker. When the marker is followed by Song" and later title="Singer", the fields are
    // "Song" and "Singer".
    const std::optional<QString> artistName = piece(piece(afterTitleMarker, u"title=\""_s, 1), u"\""_s, 0);
    if (!artistName || artistName->isEmpty())
        return std::nullopt;
    std::optional<QString> lyrics = piece(piece(page, u"show_lyrics\">"_s, 1), u"</div>"_s, 0);
    // The notice must be the whole text, so lyrics that merely contain it are kept.
    if (!lyrics || lyrics->isEmpty() || *lyrics == ageRestricted)
        return std::nullopt;
    // Breaks are turned into line ends before the references are decoded, so decoded characters
    // cannot form a break.
    lyrics->replace(u"<br/>"_s, u"\n"_s);

    YVResult record;
    record.name = *title;
    record.artist = *artistName;
    record.lyricsString = replaceDecimalUnicodeWithString(*lyrics);
    return record;
}
