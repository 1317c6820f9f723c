#include "providers/lyrics/NaverOfficialArtist.h"

#include <QStringView>

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/TextPieces.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

QString NaverOfficialArtist::officialName(const QString& artist)
{
    // Options 4 blank every character that could shape a query ("&", "=", "?", "#", "/", "+",
    // ";") and join the words with "+"; the URL encoding escapes the rest ("%", controls,
    // non-ASCII), so the artist can only ever be the value of "query".
    const QString query = SearchTerms::normalized(artist, SearchTerms::StripAdditions).value_or(QString());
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
    const std::optional<QStringView> afterLink = TextPieces::piece(QStringView(*page), u"?artistId=", 1);
    if (!afterLink)
        return artist;
    // The bold text ends at the next "<strong>" (the end of the piece) or "</strong>".
    const std::optional<QStringView> bold = TextPieces::piece(*afterLink, u"<strong>", 1);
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
