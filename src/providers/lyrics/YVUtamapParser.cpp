/*
 * Finds a song's lyrics on the utamap service by cutting its result pages at fixed text markers.
 * parse needs both title and artist; it searches by title first and turns to the artist when no
 * title row is accepted. Each result page goes through hitRows, which cuts out id, title and
 * artist, and firstAcceptedRow, which takes the first row that passes validation; withLyrics then
 * fetches the text for that row's id. A failed request, a page of unknown form or a cancelled task
 * ends the lookup with none.
 */
#include "providers/lyrics/YVUtamapParser.h"

#include "platform/Http.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

// The request time-out; "services/timeoutMs" lets a test shorten it.
int requestTimeoutMs()
{
    // A setting that is zero, negative or not a number (toInt gives 0 for "abc") also falls back
    // to 20000.
    const int configured = Settings::value(u"services/timeoutMs"_s, 20000).toInt();
    return configured > 0 ? configured : 20000;
}

// Matched with its letter case: "<tr bgcolor=" does not start a row.
const auto rowMarker = u"<tr bgColor="_s;

// Piece k of a text cut at every occurrence of a marker; none when there is no piece k.
std::optional<QStringView> piece(QStringView text, QStringView marker, int k)
{
    // With "a|b|c" cut at "|", k = 1 starts at 2 and ends before 3, giving "b"; k = 3 finds no
    // third marker and gives none. Piece 0 always exists and is the whole text when the marker is
    // absent.
    qsizetype start = 0;
    for (int i = 0; i < k; ++i) {
        const qsizetype found = text.indexOf(marker, start);
        if (found < 0)
            return std::nullopt;
        start = found + marker.size();
    }
    const qsizetype end = text.indexOf(marker, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

void replaceEntities(QString& text)
{
    // The added spaces keep the new "&" from forming another entity: "&amp;quot;" becomes " &
    // quot;", which the next replacement does not match.
    text.replace(u"&amp;"_s, u" & "_s);
    text.replace(u"&quot;"_s, u" \" "_s);
    text.replace(u"&apos;"_s, u"'"_s);
}

} // namespace

std::optional<YVResult> YVUtamapParser::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const QString base = Settings::service(u"utamap"_s);

    // A title that Shift_JIS cannot write (Hangul, for one) cannot be on this site under that
    // name: the title search is skipped as if it had found nothing.
    const std::optional<QByteArray> titleUrl
        = searchUrl(base, u"title"_s, makeStringAppropriateForSearch(songName, YVSearchPlusSeparated).value_or(QString()));
    if (titleUrl) {
        const std::optional<QString> page = searchPage(*titleUrl);
        if (!page)
            return std::nullopt;
        // A page that reports zero hits leads on to the artist search, as does one whose rows are
        // all rejected. A page with neither the zero-hits text nor a row is not a result page, and
        // the lookup stops.
        if (!hasNoHits(*page)) {
            if (!hasHitRows(*page))
                return std::nullopt;
            // The first accepted row is final: when its lyrics cannot be fetched, neither later
            // rows nor the artist search are tried.
            if (std::optional<YVResult> accepted = firstAcceptedRow(*page, false))
                return withLyrics(*accepted);
        }
    }

    if (WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> artistUrl
        = searchUrl(base, u"artist"_s, makeStringAppropriateForSearch(songArtist, YVSearchPlusSeparated).value_or(QString()));
    if (!artistUrl)
        return std::nullopt;
    const std::optional<QString> page = searchPage(*artistUrl);
    if (!page || hasNoHits(*page) || !hasHitRows(*page))
        return std::nullopt;
    if (std::optional<YVResult> accepted = firstAcceptedRow(*page, true))
        return withLyrics(*accepted);
    return std::nullopt;
}

std::optional<QString> YVUtamapParser::searchPage(const QByteArray& url)
{
    // Only an answer without ok leads to the second request. Once the first is ok, its decoding
    // result stands, even when that is none.
    const HttpResponse first = Http::get(url, requestTimeoutMs());
    if (first.ok)
        return TextCodec::decode(first.body, TextCodec::Encoding::ShiftJis);
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse retry = Http::get(url, requestTimeoutMs());
    if (!retry.ok)
        return std::nullopt;
    return TextCodec::decode(retry.body, TextCodec::Encoding::EucJp);
}

std::optional<YVResult> YVUtamapParser::firstAcceptedRow(const QString& page, bool officialArtists) const
{
    for (Hit& hit : hitRows(page)) {
        // The official name is looked up with the artist as cut from the page, before entities are
        // replaced. A row left without an artist is skipped.
        if (officialArtists) {
            hit.artist = replaceArtistWithOfficialArtist(hit.artist);
            if (hit.artist.isEmpty())
                continue;
        }
        replaceEntities(hit.name);
        replaceEntities(hit.artist);
        YVResult record;
        record.utamapID = hit.utamapID;
        record.artist = hit.artist;
        record.name = hit.name;
        // Zero means rejected. Rows are tried in page order, so an earlier accepted row wins over
        // a later one that scores higher.
        if (checkValidationOfSearchResult(record) != 0)
            return record;
    }
    return std::nullopt;
}

std::optional<YVResult> YVUtamapParser::withLyrics(YVResult record)
{
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse response = Http::get(lyricsUrl(Settings::service(u"utamap"_s), record.utamapID.value_or(QString())), requestTimeoutMs());
    // The whole answer becomes the lyrics, so an error page must not pass for them.
    if (!response.ok || response.status < 200 || response.status > 299)
        return std::nullopt;
    const std::optional<QString> answer = TextCodec::decode(response.body, TextCodec::Encoding::Utf8);
    if (!answer)
        return std::nullopt;
    record.lyricsString = lyricsFromAnswer(*answer);
    return record;
}

bool YVUtamapParser::hasNoHits(const QString& page)
{
    // "全 10 件" does not match, because the space has to stand right before the 0.
    return page.contains(u"全 0 件"_s);
}

bool YVUtamapParser::hasHitRows(const QString& page)
{
    return page.contains(rowMarker);
}

QList<YVUtamapParser::Hit> YVUtamapParser::hitRows(const QString& page)
{
    QList<Hit> hits;
    const QStringView text(page);
    qsizetype at = text.indexOf(rowMarker);
    while (at >= 0) {
        const qsizetype start = at + rowMarker.size();
        // Moves on to the next row before any check below can skip this one; otherwise a skipped
        // row would be read forever. The last row runs to the end of the page.
        at = text.indexOf(rowMarker, start);
        const QStringView row = at < 0 ? text.mid(start) : text.mid(start, at - start);

        const auto afterSurl = piece(row, u"surl=", 1);
        const auto id = afterSurl ? piece(*afterSurl, u"\">", 0) : std::nullopt;
        if (!id || id->isEmpty())
            continue;

        // Piece 0 is never none, so it is dereferenced without a check; a row without "</A>" is
        // searched as a whole.
        const auto title = piece(*piece(row, u"</A>", 0), u"\">", 1);
        if (!title || title->isEmpty())
            continue;

        const auto cell = piece(row, u"</td>\n", 1);
        const auto cellText = cell ? piece(*cell, u">", 1) : std::nullopt;
        const auto artistText = cellText ? piece(*cellText, u"</td>", 0) : std::nullopt;
        if (!artistText || artistText->isEmpty())
            continue;

        // The pieces are views into the page; toString copies them, so the hits can outlive it.
        Hit hit { id->toString(), title->toString(), artistText->toString() };
        hit.name.replace(u"~"_s, u" ~ "_s);
        hits.append(hit);
    }
    return hits;
}

QString YVUtamapParser::lyricsFromAnswer(const QString& answer)
{
    const QString marker = u"&test2="_s;
    const qsizetype at = answer.indexOf(marker);
    // "test1=x&test2=abc" gives "abc"; an answer without the marker is kept whole.
    return at < 0 ? answer : answer.mid(at + marker.size());
}

std::optional<QByteArray> YVUtamapParser::searchUrl(const QString& base, const QString& field, const QString& word)
{
    const QByteArray head = Http::encodeUrl(
        base + u"/searchkasi.php?searchname="_s + field + u"&sortname=1&pattern=1&word="_s, TextCodec::Encoding::ShiftJis);
    if (head.isEmpty())
        return std::nullopt;
    // The words are joined by "+"; an "&" of a title must not end the word and start a new key.
    QByteArray out = head;
    const QStringList parts = word.split(u'&');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += "%26";
        // An empty part must not reach the encoder, whose empty result counts as a failure below.
        // So "A&&B" gives "A%26%26B", and an empty word leaves just the head.
        if (parts.at(i).isEmpty())
            continue;
        const QByteArray encoded = Http::encodeUrl(parts.at(i), TextCodec::Encoding::ShiftJis);
        if (encoded.isEmpty())
            return std::nullopt;
        out += encoded;
    }
    return out;
}

QByteArray YVUtamapParser::lyricsUrl(const QString& base, const QString& utamapID)
{
    // The song number comes from the site's page: digits pass unchanged, anything else is
    // escaped so that it stays the value of "unum".
    return Http::encodeUrl(base + u"/phpflash/flashfalsephp.php?unum="_s, TextCodec::Encoding::Utf8)
        + Http::encodeComponent(utamapID, TextCodec::Encoding::Utf8);
}
