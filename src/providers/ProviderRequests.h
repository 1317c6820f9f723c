#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

#include "platform/Http.h"
#include "platform/TextCodec.h"
#include "core/Candidate.h"

struct SongQuery;

// What the providers share: cutting scraped pages at their markers (noting a missing one),
// the queries they walk, checks of ids cut from a page before
// they go into a later address, GET requests with the request time-out, and the exchange
// of the services that answer a file's fingerprint with timed lyrics.
namespace ProviderRequests {

// TextPieces::piece that notes the missing marker for the provider at work.
std::optional<QString> piece(const QString& text, const QString& marker, int k);
// The same for a text that may be none (giving none), so that cuts chain.
std::optional<QString> piece(const std::optional<QString>& text, const QString& marker, int k);
// Piece 0 of (piece 1 of the text cut at start) cut at end: the text after the first start
// marker up to the next end marker (or the next start marker); none when the start marker is
// missing or that text is empty.
std::optional<QString> cut(const QString& text, const QString& start, const QString& end);
// Piece 1 of the text cut at open, up to the first close marker in that piece; none when
// either marker is missing there. The text between may be empty.
std::optional<QString> field(QStringView text, QStringView open, QStringView close);

// The queries of a title and artist search in the order they are tried: first + second,
// first + album artist (when there is a non-empty one), first alone, each normalised with
// options 1, 2 and 4 in turn and joined with "+". Entry 0 is the empty string, which is
// never sent; it only stands before entry 1 for the neighbour comparison.
QStringList queryList(const QString& first, const QString& second, const std::optional<QString>& albumArtist);
// Asks for each query from entry 1 on, passing over one equal to the query before it, and
// gives the first record found; none when none is found or the work is cancelled.
std::optional<Candidate> firstFound(const QStringList& queries,
                                    const std::function<std::optional<Candidate>(const QString&)>& ask);

// True when the id can stand as one path segment (and be split into two) without changing
// the rest of the address: only A-Z a-z 0-9 - . _ ~, and never "." or ".." alone.
bool isPathSafeId(const QString& id);
// True for a non-empty text of ASCII letters and digits only: a value cut from a page that
// may go into a later address as it is.
bool isPlainToken(const QString& value);

// GET of the address with the request time-out (Settings::requestTimeoutMs); without an
// answer, notes its failureReason for the provider at work.
HttpResponse get(const QByteArray& url);
// True when an answer arrived with a 2xx status: an error page is not the page asked for,
// whatever it contains.
// A false one notes its failureReason for the provider at work (Provider::noteOutcomeReason).
bool isSuccess(const HttpResponse& answer);
// Why an answer does not count, for a provider's outcome reason: "HTTP status 404", or
// "no answer: timeout" (an address in the transport's text is left out).
QString failureReason(const HttpResponse& answer);
// Notes "no search results" for the provider at work: the site answered that it has nothing
// for the query, which is not a fault of the page.
void noteNoResults();
// Notes "answer lacks the marker «...»" for the provider at work.
void noteMissingMarker(QStringView marker);

// Which answers count for fetchText.
enum class Accept { Success, AnyStatus };
// The body decoded as UTF-8 when an answer arrived that counts (by default only a 2xx one).
std::optional<QString> text(const HttpResponse& answer, Accept accept = Accept::Success);
// GET of the address, read by text().
std::optional<QString> fetchText(const QByteArray& url, Accept accept = Accept::Success);

// For a song with a track and a file of one of the extensions (in any case): the MD5 of
// `bytes` bytes of the file goes out in the request built from it, and the body of a 2xx
// answer comes back. None for any other song, a file without a fingerprint, a failed
// exchange, or work cancelled before or during it.
std::optional<QByteArray> fingerprintAnswer(const SongQuery& song, const QStringList& extensions, int bytes,
                                            const std::function<HttpRequest(const QString&)>& request);

} // namespace ProviderRequests
