#include "core/YVSong.h"

#include <QStringView>
#include <optional>

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

namespace {

// Cuts the first bracketed part: from the opening bracket up to (not including) the first closing
// one when that lies after it, else from the opening bracket to the end.
void cutFirstBracketed(QString& text, QChar open, QChar close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return;
    const qsizetype end = text.indexOf(close);
    if (end > start)
        text.remove(start, end - start);
    else
        text.truncate(start);
}

void cutFrom(QString& text, QStringView marker)
{
    const qsizetype start = text.indexOf(marker);
    if (start >= 0)
        text.truncate(start);
}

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

// The punctuation that never belongs in a search term or a comparison form.
bool isBlankedPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'\'': case u':': case u'/': case u'?': case u'#': case u'[': case u']':
    case u'@': case u'!': case u'$': case u'&': case u'\u2019': case u'(': case u')':
    case u'*': case u'+': case u'-': case u',': case u';': case u'=': case u'.':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> YVSong::makeStringAppropriateForSearch(const std::optional<QString>& string, int options)
{
    if (!string)
        return std::nullopt;
    const bool keepSpaces = options & YVSearchKeepSpaces;
    QString text = TextCodec::nfkc(*string);
    text.replace(u'`', u'\'');
    if ((options & YVSearchPlusSeparated) && !keepSpaces)
        text.replace(u' ', u'+');

    if (options & YVSearchStripAdditions) {
        cutFirstBracketed(text, u'(', u')');
        cutFirstBracketed(text, u'[', u']');
        cutFrom(text, u"feat");
        cutFrom(text, u"ft.");
        text.replace(u"Single of the Week"_s, u" "_s, Qt::CaseInsensitive);
    } else if (!(options & YVSearchStripPunctuation)) {
        return text;
    }

    text.replace(u"featuring"_s, u" "_s, Qt::CaseInsensitive);
    text.replace(u"feat"_s, u" "_s, Qt::CaseInsensitive);
    text.replace(u"ft."_s, u" "_s, Qt::CaseInsensitive);
    // One character for another: a single pass does what replacing them one by one would.
    for (QChar& c : text) {
        if (isBlankedPunctuation(c))
            c = u' ';
    }
    // Five single passes, longest run first; deliberately not repeated until no run is left.
    for (qsizetype run = 6; run >= 2; --run)
        text.replace(QString(run, u' '), u" "_s);
    if (!keepSpaces)
        text.replace(u' ', u'+');
    return text;
}

QString YVSong::replaceArtistWithOfficialArtist(const QString& artist)
{
    // Options 4 blank every character that could shape a query ("&", "=", "?", "#", "/", "+",
    // ";") and join the words with "+"; the URL encoding escapes the rest ("%", controls,
    // non-ASCII), so the artist can only ever be the value of "query".
    const QString query = makeStringAppropriateForSearch(artist, YVSearchStripAdditions).value_or(QString());
    const QString url = Settings::service(u"naverSearch"_s) + u"/search.naver?where=music_artist&query="_s + query;
    const QByteArray encoded = Http::encodeUrl(url, TextCodec::Encoding::Utf8);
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
