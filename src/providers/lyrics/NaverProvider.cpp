/*
 * Finds plain lyrics on Naver in two requests for each query: a search page that yields the id of
 * the first track, then the lyrics page of that id. parse() walks the queries and findLyrics()
 * carries one of them through both requests, returning only a record that passed the judgement.
 * The other functions build the two addresses and cut the two pages, giving none as soon as a
 * needed piece is missing.
 */
#include "providers/lyrics/NaverProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "search/CharacterReferences.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {

const QString noResults = u"검색결과가 없습니다"_s;
const QString ageRestricted = u"해당 컨텐츠는 19세 미만의 청소년은 이용하실 수 없습니다"_s;
const QString titleMarker = u"return false;\" title=\""_s;

} // namespace

std::optional<Candidate> NaverProvider::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    return ProviderRequests::firstFound(queryList(*songName, *songArtist, albumArtist()),
                                        [this](const QString& query) { return findLyrics(query); });
}

std::optional<Candidate> NaverProvider::findLyrics(const std::optional<QString>& query)
{
    // Without a query there is nothing to ask, as the lyrics page can be reached only by an id.
    if (!query || query->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> search = searchUrl(Settings::service(u"naverSearch"_s), *query);
    if (!search)
        return std::nullopt;
    const std::optional<QString> searchPage = requests_.fetchText(*search);
    if (!searchPage)
        return std::nullopt;
    const std::optional<QString> trackId = trackIdFromSearchPage(*searchPage);
    if (!trackId || WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> url = lyricsUrl(Settings::service(u"naverMusic"_s), *trackId);
    if (!url)
        return std::nullopt;
    const std::optional<QString> lyricsPage = requests_.fetchText(*url);
    if (!lyricsPage)
        return std::nullopt;
    std::optional<Candidate> record = recordFromLyricsPage(*lyricsPage);
    // Judged here, so parse() can take the first record it gets.
    if (!record || judgeCandidate(*record) == 0)
        return std::nullopt;
    return record;
}

QStringList NaverProvider::queryList(const QString& name, const QString& artist,
                                     const std::optional<QString>& albumArtist)
{
    return ProviderRequests::queryList(name, artist, albumArtist);
}

std::optional<QByteArray> NaverProvider::searchUrl(const QString& baseUrl, const QString& query)
{
    // "&" and "=" also escaped, so that a title or artist cannot add or end query parameters.
    const std::optional<QByteArray> value = PercentEncoding::encodeUrlEscaping(query, u"&=");
    if (!value || value->isEmpty())
        return std::nullopt;
    // The value is already encoded and is added afterwards; a second pass could encode its escapes
    // again.
    return PercentEncoding::encodeUrl(baseUrl + u"/search.naver?where=music_lyric&query="_s) + *value;
}

std::optional<QByteArray> NaverProvider::lyricsUrl(const QString& baseUrl, const QString& trackId)
{
    // The id comes out of a downloaded page, so it is tested before it becomes part of an address.
    if (!ProviderRequests::isPlainToken(trackId))
        return std::nullopt;
    return PercentEncoding::encodeUrl(baseUrl + u"/lyric/index.nhn?trackId="_s + trackId);
}

std::optional<QString> NaverProvider::trackIdFromSearchPage(const QString& page)
{
    if (page.contains(noResults)) {
        ProviderRequests::noteNoResults();
        return std::nullopt;
    }
    // Takes the first link on the page: the text between "trackId=" and the next quote.
    const std::optional<QString> trackId = ProviderRequests::cut(page, u"trackId="_s, u"\""_s);
    if (!trackId || !ProviderRequests::isPlainToken(*trackId))
        return std::nullopt;
    return trackId;
}

std::optional<Candidate> NaverProvider::recordFromLyricsPage(const QString& page)
{
    const std::optional<QString> title = ProviderRequests::cut(page, titleMarker, u"\""_s);
    // Having a title means that the marker is in the page, which the dereference of piece 1 below
    // relies on.
    if (!title)
        return std::nullopt;
    // The artist is the next title attribute after the title marker.
    const std::optional<QString> artistName =
        ProviderRequests::cut(*ProviderRequests::piece(page, titleMarker, 1), u"title=\""_s, u"\""_s);
    if (!artistName)
        return std::nullopt;
    std::optional<QString> lyrics = ProviderRequests::cut(page, u"show_lyrics\">"_s, u"</div>"_s);
    // Compared as a whole, so lyrics that merely contain the notice are kept.
    if (!lyrics || *lyrics == ageRestricted)
        return std::nullopt;
    // Breaks are replaced before decoding, so a bracket written as a reference stays text.
    lyrics->replace(u"<br/>"_s, u"\n"_s);

    // Title and artist are attribute values: "Salt &amp; Pepper" is shown and judged as "Salt & Pepper".
    Candidate record;
    record.name = HtmlEntities::decodeAttribute(*title);
    record.artist = HtmlEntities::decodeAttribute(*artistName);
    record.lyricsString = CharacterReferences::decode(*lyrics);
    return record;
}
