#include "core/Song.h"

#include <QStringView>
#include <optional>

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

// The official-artist lookup asks the Naver artist search, so it lives with the Naver provider
// rather than with the pure search-term functions of the song record.

using namespace Qt::StringLiterals;

namespace {

// The text after the first marker, up to the next one or the end; none without the marker.
std::optional<QStringView> pieceAfter(QStringView text, QStringView marker)
{
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    QStringView piece = text.sliced(start + marker.size());
    const qsizetype next = piece.indexOf(marker);
    if (next >= 0)
        piece.truncate(next);
    return piece;
}

} // namespace

QString Song::replaceArtistWithOfficialArtist(const QString& artist)
{
    // Options 4 blank every character that could shape a query ("&", "=", "?", "#", "/", "+",
    // ";") and join the words with "+"; the URL encoding escapes the rest ("%", controls,
    // non-ASCII), so the artist can only ever be the value of "query".
    const QString query = makeStringAppropriateForSearch(artist, SearchStripAdditions).value_or(QString());
    const QString url = Settings::service(u"naverSearch"_s) + u"/search.naver?where=music_artist&query="_s + query;
    const QByteArray encoded = PercentEncoding::encodeUrl(url, TextCodec::Encoding::Utf8);
    if (encoded.isEmpty())
        return artist;
    const HttpResponse response = Http::get(encoded, Settings::requestTimeoutMs());
    if (!response.ok)
        return artist;
    const std::optional<QString> page = TextCodec::decode(response.body, TextCodec::Encoding::Utf8);
    if (!page || page->contains(u"검색결과가 없습니다"_s))
        return artist;

    // The first bold text after the first artist link, before the next artist link.
    const std::optional<QStringView> afterLink = pieceAfter(*page, u"?artistId=");
    if (!afterLink)
        return artist;
    // The bold text ends at the next "<strong>" (the end of the piece) or "</strong>".
    const std::optional<QStringView> bold = pieceAfter(*afterLink, u"<strong>");
    if (!bold)
        return artist;
    QStringView name = *bold;
    const qsizetype boldEnd = name.indexOf(u"</strong>");
    if (boldEnd >= 0)
        name.truncate(boldEnd);
    // An empty bold text names nobody; the artist as given is then the better query.
    if (name.isEmpty())
        return artist;
    return name.toString();
}
