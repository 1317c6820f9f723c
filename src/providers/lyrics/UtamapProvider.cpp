/*
 * Looks a song up on the Utamap site in two passes, first by title and then by artist, and returns
 * the first listed song that the validation accepts, with its lyrics. A search page is decoded by
 * searchPage, checked by hasNoHits and hasHitRows, cut into rows by hitRows and judged row by row
 * in firstAcceptedRow; withLyrics then makes the one further request. The official artist names
 * needed by the second pass go through requests_. A cancelled search ends as none at the next
 * check, which stands before each new stage of requests.
 */
#include "providers/lyrics/UtamapProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/TextPieces.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "search/HtmlEntities.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

namespace {

// Both hasHitRows and hitRows look for this exact, case-sensitive text, so they agree on what
// counts as a row.
const auto rowMarker = u"<tr bgColor="_s;

} // namespace

std::optional<Candidate> UtamapProvider::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    // Both are required from the start, although the title search uses only the title and the
    // artist search only the artist.
    if (!songName || !songArtist)
        return std::nullopt;
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const QString base = Settings::service(u"utamap"_s);

    // A title that Shift_JIS cannot write (Hangul, for one) cannot be on this site under that
    // name: the title search is skipped as if it had found nothing.
    const std::optional<QByteArray> titleUrl =
        searchUrl(base, u"title"_s, SearchTerms::normalized(songName, SearchTerms::PlusSeparated).value_or(QString()));
    if (titleUrl) {
        const std::optional<QString> page = searchPage(*titleUrl);
        // A title request that fails ends the whole search, whereas a title that cannot be encoded
        // or has no hits only moves on to the artist search.
        if (!page)
            return std::nullopt;
        if (!hasNoHits(*page)) {
            // Neither the no-hits notice nor a row means this is not a usable result page, so the
            // artist search is not tried either.
            if (!hasHitRows(*page))
                return std::nullopt;
            // Once a row is accepted its lyrics decide the outcome: if they cannot be fetched, the
            // artist search does not run. Only when no row is accepted does control fall through
            // to it.
            if (std::optional<Candidate> accepted = firstAcceptedRow(*page, false))
                return withLyrics(*accepted);
        }
    }

    if (WorkQueue::isCancelled())
        return std::nullopt;
    const std::optional<QByteArray> artistUrl = searchUrl(
        base, u"artist"_s, SearchTerms::normalized(songArtist, SearchTerms::PlusSeparated).value_or(QString()));
    if (!artistUrl)
        return std::nullopt;
    const std::optional<QString> page = searchPage(*artistUrl);
    // hasNoHits comes first because it also records the empty result.
    if (!page || hasNoHits(*page) || !hasHitRows(*page))
        return std::nullopt;
    if (std::optional<Candidate> accepted = firstAcceptedRow(*page, true))
        return withLyrics(*accepted);
    return std::nullopt;
}

std::optional<QString> UtamapProvider::searchPage(const QByteArray& url)
{
    const HttpResponse first = ProviderRequests::get(url);
    if (first.ok)
        return TextCodec::decode(first.body, TextCodec::Encoding::ShiftJis);
    if (WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse retry = ProviderRequests::get(url);
    if (!retry.ok)
        return std::nullopt;
    return TextCodec::decode(retry.body, TextCodec::Encoding::EucJp);
}

std::optional<Candidate> UtamapProvider::firstAcceptedRow(const QString& page, bool officialArtists)
{
    // The list is a temporary owned by the loop, so a row's artist can be overwritten in place
    // without touching anything else.
    for (Hit& hit : hitRows(page)) {
        if (officialArtists) {
            // Rows of one artist share one lookup within the search.
            hit.artist = requests_.officialArtist(hit.artist);
            // Without an official name the row is dropped before the validation sees it.
            if (hit.artist.isEmpty())
                continue;
        }
        Candidate record;
        record.sourceId = hit.utamapID;
        // Entities are replaced only now, so the official-name lookup above received the artist as
        // the page writes it.
        record.artist = HtmlEntities::replace(hit.artist, HtmlEntities::spacedText);
        record.name = HtmlEntities::replace(hit.name, HtmlEntities::spacedText);
        // Any judgement other than 0 accepts. The record has no lyrics yet, so rejected rows cost
        // no lyrics request.
        if (judgeCandidate(record) != 0)
            return record;
    }
    return std::nullopt;
}

std::optional<Candidate> UtamapProvider::withLyrics(Candidate record)
{
    if (WorkQueue::isCancelled())
        return std::nullopt;
    // The whole answer becomes the lyrics, so an error page must not pass for them.
    const std::optional<QString> answer =
        ProviderRequests::fetchText(lyricsUrl(Settings::service(u"utamap"_s), record.sourceId.value_or(QString())));
    if (!answer)
        return std::nullopt;
    record.lyricsString = lyricsFromAnswer(*answer);
    return record;
}

bool UtamapProvider::hasNoHits(const QString& page)
{
    // The space before the zero belongs to the marker: "全 10 件" does not contain "全 0 件", so ten
    // hits are not taken for none.
    if (!page.contains(u"全 0 件"_s))
        return false;
    ProviderRequests::noteNoResults();
    return true;
}

bool UtamapProvider::hasHitRows(const QString& page)
{
    return page.contains(rowMarker);
}

QList<UtamapProvider::Hit> UtamapProvider::hitRows(const QString& page)
{
    QList<Hit> hits;
    const QStringView text(page);
    qsizetype at = text.indexOf(rowMarker);
    while (at >= 0) {
        const qsizetype start = at + rowMarker.size();
        // The next row is located before this one is read, so every "continue" below moves on
        // instead of meeting the same row again.
        at = text.indexOf(rowMarker, start);
        // The last row has no successor and runs to the end of the page.
        const QStringView row = at < 0 ? text.mid(start) : text.mid(start, at - start);

        const auto afterSurl = TextPieces::piece(row, u"surl=", 1);
        // A row holding surl=123"> gives the id "123": the text after surl=, cut at the first
        // quote and bracket.
        const auto id = afterSurl ? TextPieces::piece(*afterSurl, u"\">", 0) : std::nullopt;
        if (!id || id->isEmpty())
            continue;

        // The title is looked for only before the first closing link tag. Piece 0 is dereferenced
        // without a check, which relies on a first piece being there even when the marker is
        // absent.
        const auto title = TextPieces::piece(*TextPieces::piece(row, u"</A>", 0), u"\">", 1);
        if (!title || title->isEmpty())
            continue;

        // The line break is part of the marker, so piece 1 is the cell after the first one that
        // ends its line. The next two cuts drop that cell's opening tag and whatever follows its
        // text.
        const auto cell = TextPieces::piece(row, u"</td>\n", 1);
        const auto cellText = cell ? TextPieces::piece(*cell, u">", 1) : std::nullopt;
        const auto artistText = cellText ? TextPieces::piece(*cellText, u"</td>", 0) : std::nullopt;
        if (!artistText || artistText->isEmpty())
            continue;

        // The views point into the page; toString copies them so that a hit can outlive it.
        Hit hit{id->toString(), title->toString(), artistText->toString()};
        // "A~B" becomes "A ~ B".
        hit.name.replace(u"~"_s, u" ~ "_s);
        hits.append(hit);
    }
    return hits;
}

QString UtamapProvider::lyricsFromAnswer(const QString& answer)
{
    const QString marker = u"&test2="_s;
    const qsizetype at = answer.indexOf(marker);
    // For "x&test2=abc" this gives "abc"; without the marker the whole answer is kept.
    return at < 0 ? answer : answer.mid(at + marker.size());
}

std::optional<QByteArray> UtamapProvider::searchUrl(const QString& base, const QString& field, const QString& word)
{
    // The fixed part is encoded apart from the word, so its own "&" and "=" keep their meaning as
    // separators.
    const QByteArray head =
        PercentEncoding::encodeUrl(base + u"/searchkasi.php?searchname="_s + field + u"&sortname=1&pattern=1&word="_s,
                                   TextCodec::Encoding::ShiftJis);
    if (head.isEmpty())
        return std::nullopt;
    // The words are joined by "+"; an "&" of a title must not end the word and start a new key.
    const std::optional<QByteArray> value =
        PercentEncoding::encodeUrlEscaping(word, u"&", TextCodec::Encoding::ShiftJis);
    if (!value)
        return std::nullopt;
    return head + *value;
}

QByteArray UtamapProvider::lyricsUrl(const QString& base, const QString& utamapID)
{
    // The song number comes from the site's page: digits pass unchanged, anything else is
    // escaped so that it stays the value of "unum".
    return PercentEncoding::encodeUrl(base + u"/phpflash/flashfalsephp.php?unum="_s, TextCodec::Encoding::Utf8)
        + PercentEncoding::encodeComponent(utamapID, TextCodec::Encoding::Utf8);
}
