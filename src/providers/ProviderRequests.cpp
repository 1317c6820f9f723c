/*
 * Gives the providers their common steps: building queries, fetching pages, judging and decoding
 * answers, and cutting values out of them. A provider usually goes from an address through the
 * fetch and the decoding to text, then cuts that at markers. Failures come back as an empty
 * optional or false, while the reason is noted on the side through Provider for the one at work.
 * Cancellation is read from the calling thread's flag, so the long steps belong on the worker that
 * runs the provider.
 */
#include "providers/ProviderRequests.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include <QRegularExpression>

#include "core/Fingerprint.h"
#include "core/Song.h"
#include "platform/Settings.h"
#include "platform/TextPieces.h"
#include "platform/WorkQueue.h"
#include "search/Provider.h"
#include "search/SearchTerms.h"

using namespace Qt::StringLiterals;

namespace {
// Compares plain ASCII ranges, because QChar's own letter test would also accept Hangul and other
// scripts.
bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.'
        || u == u'_' || u == u'~';
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// A marker as a reason may quote it: short, on one line.
QString quoted(QStringView marker)
{
    // The length test below uses the whole marker, so one of 50 characters shows its first 40 and
    // then dots. simplified() turns line breaks into single spaces.
    constexpr qsizetype longest = 40;
    QString text = marker.left(longest).toString().simplified();
    if (marker.size() > longest)
        text += u"..."_s;
    return u"\u00ab"_s + text + u"\u00bb"_s;
}

} // namespace

std::optional<QString> ProviderRequests::piece(const QString& text, const QString& marker, int k)
{
    std::optional<QString> found = TextPieces::piece(text, marker, k);
    if (!found)
        noteMissingMarker(marker);
    return found;
}

std::optional<QString> ProviderRequests::piece(const std::optional<QString>& text, const QString& marker, int k)
{
    // A missing input passes through without a note, so in a chain of cuts the reason names the
    // marker that failed first.
    return text ? piece(*text, marker, k) : std::nullopt;
}

std::optional<QString> ProviderRequests::cut(const QString& text, const QString& start, const QString& end)
{
    // With start "<b>" and end "</b>", the text "a<b>x</b>c" gives "x</b>c" as piece 1 and then
    // "x" as piece 0. A missing end marker is no failure here: the rest of the piece is the value.
    // Use field() where the end must be present.
    std::optional<QString> value = piece(piece(text, start, 1), end, 0);
    if (!value || value->isEmpty()) {
        // Only an empty value is noted here; for a missing start marker piece() has already done
        // it.
        if (value)
            Provider::noteOutcomeReason(
                QCoreApplication::translate("ProviderRequests", "표지 %1 뒤에 아무것도 없습니다").arg(quoted(start)));
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ProviderRequests::field(QStringView text, QStringView open, QStringView close)
{
    // The piece stops at the next open marker, so a close marker beyond that one does not count:
    // "[a[b]" cut at "[" and "]" gives none.
    const std::optional<QStringView> after = TextPieces::piece(text, open, 1);
    if (!after) {
        noteMissingMarker(open);
        return std::nullopt;
    }
    // Looked up by hand rather than with a second piece(), so that a missing close marker is told
    // apart from a value reaching the end.
    const qsizetype end = after->indexOf(close);
    if (end < 0) {
        noteMissingMarker(close);
        return std::nullopt;
    }
    return after->left(end).toString();
}

QStringList ProviderRequests::queryList(const QString& first, const QString& second,
                                        const std::optional<QString>& albumArtist)
{
    // A text that normalises to nothing becomes an empty string, so the pairs below keep their "+"
    // even with one side empty.
    const auto n = [](const QString& text, int options) {
        return SearchTerms::normalized(text, options).value_or(QString());
    };
    const auto pair = [&n](const QString& one, const QString& other, int options) {
        return n(one, options) + u'+' + n(other, options);
    };
    const int optionsInTurn[] = {SearchTerms::PlusSeparated, SearchTerms::StripPunctuation,
                                 SearchTerms::StripAdditions};
    // With the empty entry in front, the list has 7 entries without an album artist (1 + 3 + 3)
    // and 10 with one.
    QStringList queries{QString()};
    for (int options : optionsInTurn)
        queries << pair(first, second, options);
    if (albumArtist && !albumArtist->isEmpty()) {
        for (int options : optionsInTurn)
            queries << pair(first, *albumArtist, options);
    }
    for (int options : optionsInTurn)
        queries << n(first, options);
    return queries;
}

std::optional<Candidate>
ProviderRequests::firstFound(const QStringList& queries,
                             const std::function<std::optional<Candidate>(const QString&)>& ask)
{
    // Starting at 1 keeps i - 1 in range, and a list that is empty or holds only entry 0 asks
    // nothing.
    for (qsizetype i = 1; i < queries.size(); ++i) {
        // Looked at before each query, so a cancelled search sends at most the request already
        // under way.
        if (WorkQueue::isCancelled())
            return std::nullopt;
        // Only neighbours are compared: after entry 0, the queries a, a, b, a lead to asking a, b
        // and a again.
        if (queries[i] == queries[i - 1])
            continue;
        if (std::optional<Candidate> record = ask(queries[i]))
            return record;
    }
    return std::nullopt;
}

bool ProviderRequests::isPathSafeId(const QString& id)
{
    // Both dot names pass the character test but mean "this" and "parent" directory in an address
    // path. An id such as "a..b" is accepted.
    if (id.isEmpty() || id == u"."_s || id == u".."_s)
        return false;
    return std::all_of(id.cbegin(), id.cend(), isUnreserved);
}

bool ProviderRequests::isPlainToken(const QString& value)
{
    // all_of is true for an empty range, so emptiness needs its own test.
    return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), isAsciiLetterOrDigit);
}

HttpResponse ProviderRequests::get(const QByteArray& url)
{
    // A 404 still counts as an answer here and is returned without a note; judging the status is
    // left to isSuccess or text().
    HttpResponse answer = Http::get(url, Settings::requestTimeoutMs());
    if (!answer.ok)
        Provider::noteOutcomeReason(failureReason(answer));
    return answer;
}

bool ProviderRequests::isSuccess(const HttpResponse& answer)
{
    // A redirect status such as 304 is a failure too, as only 200 to 299 pass.
    const bool success = answer.ok && answer.status >= 200 && answer.status < 300;
    if (!success)
        Provider::noteOutcomeReason(failureReason(answer));
    return success;
}

QString ProviderRequests::failureReason(const HttpResponse& answer)
{
    // With an answer in hand the status is the only thing that can be wrong; below this the
    // transport itself failed.
    if (answer.ok)
        return QCoreApplication::translate("ProviderRequests", "HTTP 상태 %1").arg(answer.status);
    // The transport's own words, in the language in use; another text is the library's.
    // Transport errors may quote an address, which may carry a key in its query.
    static const QRegularExpression address(u"[A-Za-z][A-Za-z0-9+.-]*://\\S*"_s);
    // The match runs from the scheme to the next blank, so path and query vanish together.
    QString error = Http::errorText(answer.error);
    error.replace(address, QCoreApplication::translate("ProviderRequests", "(주소)"));
    return QCoreApplication::translate("ProviderRequests", "답이 없습니다: %1")
        .arg(error.isEmpty() ? QCoreApplication::translate("ProviderRequests", "전송 오류") : error);
}

void ProviderRequests::noteMissingMarker(QStringView marker)
{
    // The marker is filled in after translating, since the translator finds a text by its constant
    // source string.
    Provider::noteOutcomeReason(
        QCoreApplication::translate("ProviderRequests", "답에 표지 %1 이 없습니다").arg(quoted(marker)));
}

void ProviderRequests::noteNoResults()
{
    Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "검색 결과가 없습니다"));
}

std::optional<QString> ProviderRequests::text(const HttpResponse& answer, Accept accept)
{
    // Accept::AnyStatus lets error pages through to be read, and fails without a note of its own;
    // get() has made it when the answer came from there.
    if (accept == Accept::Success ? !isSuccess(answer) : !answer.ok)
        return std::nullopt;
    std::optional<QString> text = TextCodec::decode(answer.body, TextCodec::Encoding::Utf8);
    if (!text)
        Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "답이 UTF-8 이 아닙니다"));
    return text;
}

std::optional<QString> ProviderRequests::fetchText(const QByteArray& url, Accept accept)
{
    return text(get(url), accept);
}

std::optional<QByteArray> ProviderRequests::fingerprintAnswer(const SongQuery& song, const QStringList& extensions,
                                                              int bytes,
                                                              const std::function<HttpRequest(const QString&)>& request)
{
    // The tests run from cheap to costly: the song's data, the file name, the file's contents,
    // then the network.
    const std::optional<QUrl>& file = song.location;
    if (!song.track || !file) {
        Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "오디오 파일이 없습니다"));
        return std::nullopt;
    }
    // suffix() is what follows the last dot, so "live.01.MP3" is tested as "MP3" and matches
    // "mp3".
    if (!extensions.contains(QFileInfo(file->path()).suffix(), Qt::CaseInsensitive)) {
        Provider::noteOutcomeReason(
            QCoreApplication::translate("ProviderRequests", "%1 종류의 파일이 아닙니다").arg(extensions.join(u", "_s)));
        return std::nullopt;
    }
    const std::optional<QString> checksum = Fingerprint::md5OfFile(*file, bytes);
    if (!checksum) {
        Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "파일의 지문이 없습니다"));
        return std::nullopt;
    }
    // Reading the file can take a while, so a cancellation during it is caught before anything is
    // sent.
    if (WorkQueue::isCancelled()) {
        Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "취소됨"));
        return std::nullopt;
    }
    // This bypasses get(), so its time-out is not applied here; the request goes out as the
    // caller's function built it.
    const HttpResponse response = Http::send(request(*checksum));
    // Tested before the status, so that a request broken off by cancelling is noted as cancelled
    // and not as a failed exchange. An answer that arrived in full is dropped as well.
    if (WorkQueue::isCancelled()) {
        Provider::noteOutcomeReason(QCoreApplication::translate("ProviderRequests", "취소됨"));
        return std::nullopt;
    }
    // An error page is no answer, whatever it holds.
    if (!isSuccess(response))
        return std::nullopt;
    // The raw bytes are returned; decoding them is the caller's part.
    return response.body;
}
