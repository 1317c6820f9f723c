/*
 * Holds the building blocks of a provider's request: cutting text between markers, building and
 * running the list of search queries, percent-encoding, checking ids, and fetching. piece is the
 * base of cut and field, which differ in how they treat a missing end marker. queryList and
 * firstFound belong together, since the first leaves entry 0 empty and the second starts at entry
 * 1. Fetched text passes from get through text, which decides by the accept rule whether the body
 * counts.
 */
#include "providers/YVProviderRequests.h"

#include <QFileInfo>
#include <algorithm>

#include "core/YVSong.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {
bool isUnreserved(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
        || u == u'-' || u == u'.' || u == u'_' || u == u'~';
}

// Compares code units against the ASCII ranges because QChar's own letter test would also accept
// Hangul or accented letters.
bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
}

// Gives the k-th part of the text as split at the marker, without building the whole list: "a|b|c"
// with "|" gives "b" for 1 and nothing for 3. The view points into the caller's text, which must
// outlive it.
std::optional<QStringView> YVProviderRequests::piece(QStringView text, QStringView marker, int k)
{
    // An empty marker splits nothing, so the whole text is piece 0 and no other piece exists; a
    // negative k has none either.
    if (k < 0 || marker.isEmpty())
        return k == 0 ? std::optional<QStringView>(text) : std::nullopt;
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

std::optional<QString> YVProviderRequests::piece(const QString& text, const QString& marker, int k)
{
    const std::optional<QStringView> found = piece(QStringView(text), QStringView(marker), k);
    return found ? std::optional<QString>(found->toString()) : std::nullopt;
}

std::optional<QString> YVProviderRequests::piece(const std::optional<QString>& text, const QString& marker, int k)
{
    return text ? piece(*text, marker, k) : std::nullopt;
}

// A missing end marker is tolerated: the value then runs to the next start marker or the end of
// the text. An empty value counts as none, so a caller never gets an empty string.
std::optional<QString> YVProviderRequests::cut(const QString& text, const QString& start, const QString& end)
{
    std::optional<QString> value = piece(piece(text, start, 1), end, 0);
    if (!value || value->isEmpty())
        return std::nullopt;
    return value;
}

// Stricter than cut about the end and looser about the content: the close marker must be there,
// but an empty value is returned as such. It must also come before a second open marker: "a[b[c]"
// gives none, because the piece after the first "[" is just "b".
std::optional<QString> YVProviderRequests::field(QStringView text, QStringView open, QStringView close)
{
    const std::optional<QStringView> after = piece(text, open, 1);
    if (!after)
        return std::nullopt;
    const qsizetype end = after->indexOf(close);
    if (end < 0)
        return std::nullopt;
    return after->left(end).toString();
}

// Orders the queries from narrow to wide: both terms, then the first with the album artist if
// there is one, then the first alone, each in three normalisations. With the empty entry 0 that
// makes 10 entries, or 7 without an album artist.
QStringList YVProviderRequests::queryList(const QString& first, const QString& second,
                                          const std::optional<QString>& albumArtist)
{
    const auto n = [](const QString& text, int options) {
        return YVSong::makeStringAppropriateForSearch(text, options).value_or(QString());
    };
    const auto pair = [&n](const QString& one, const QString& other, int options) {
        return n(one, options) + u'+' + n(other, options);
    };
    const int optionsInTurn[] = {YVSearchPlusSeparated, YVSearchStripPunctuation, YVSearchStripAdditions};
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

std::optional<YVResult> YVProviderRequests::firstFound(
    const QStringList& queries, const std::function<std::optional<YVResult>(const QString&)>& ask)
{
    // Starting at 1 keeps entry 0 unsent and still gives the first real query a predecessor to
    // compare with, so an empty one is skipped too.
    for (qsizetype i = 1; i < queries.size(); ++i) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        // Only neighbours are compared: "a+b", "a+b", "a" asks twice, but an equal query further
        // down the list is asked again.
        if (queries[i] == queries[i - 1])
            continue;
        if (std::optional<YVResult> record = ask(queries[i]))
            return record;
    }
    return std::nullopt;
}

QByteArray YVProviderRequests::queryValue(const QString& value)
{
    // Each word is encoded by itself, so the plus signs between them stay separators and are not
    // encoded as data.
    QByteArrayList words;
    for (const QString& word : value.split(u'+'))
        words.append(Http::encodeComponent(word));
    return words.join('+');
}

std::optional<QByteArray> YVProviderRequests::encodeUrlEscaping(const QString& text, QStringView escaped,
                                                                 TextCodec::Encoding encoding)
{
    QByteArray out;
    qsizetype from = 0;
    // Runs one step past the last character so that the final run of unescaped text is flushed by
    // the same code.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !escaped.contains(text.at(i)))
            continue;
        const QString part = text.mid(from, i - from);
        if (!part.isEmpty()) {
            const QByteArray encoded = Http::encodeUrl(part, encoding);
            // An empty result for a non-empty run is taken as a failure to encode, and it voids
            // the whole text so that no shortened address goes out.
            if (encoded.isEmpty())
                return std::nullopt;
            out += encoded;
        }
        // Writes the character's code as uppercase hex with at least two digits: "&" is 0x26 and
        // becomes "%26".
        if (i < text.size())
            out += '%' + QByteArray::number(text.at(i).unicode(), 16).toUpper().rightJustified(2, '0');
        from = i + 1;
    }
    return out;
}

bool YVProviderRequests::isPathSafeId(const QString& id)
{
    // The dot names pass the character test below, but as a path segment they mean the current or
    // the parent directory.
    if (id.isEmpty() || id == u"."_s || id == u".."_s)
        return false;
    return std::all_of(id.cbegin(), id.cend(), isUnreserved);
}

bool YVProviderRequests::isPlainToken(const QString& value)
{
    return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), isAsciiLetterOrDigit);
}

HttpResponse YVProviderRequests::get(const QByteArray& url)
{
    return Http::get(url, Settings::requestTimeoutMs());
}

bool YVProviderRequests::isSuccess(const HttpResponse& answer)
{
    return answer.ok && answer.status >= 200 && answer.status < 300;
}

std::optional<QString> YVProviderRequests::text(const HttpResponse& answer, Accept accept)
{
    // Under Success a 2xx status is needed; otherwise any completed exchange will do, so the body
    // of an error page is decoded too.
    if (accept == Accept::Success ? !isSuccess(answer) : !answer.ok)
        return std::nullopt;
    return TextCodec::decode(answer.body, TextCodec::Encoding::Utf8);
}

std::optional<QString> YVProviderRequests::getText(const QByteArray& url, Accept accept)
{
    return text(get(url), accept);
}

std::optional<QByteArray> YVProviderRequests::fingerprintAnswer(
    const YVSong& song, const QStringList& extensions, int bytes,
    const std::function<HttpRequest(const QString&)>& request)
{
    const std::optional<QUrl> file = song.location();
    if (!song.thisTrack() || !file)
        return std::nullopt;
    if (!extensions.contains(QFileInfo(file->path()).suffix(), Qt::CaseInsensitive))
        return std::nullopt;
    // Reading the file comes after the cheap checks on track and extension, and cancellation is
    // tested again before the request because the reading can take time.
    const std::optional<QString> checksum = YVSong::getMD5ValueOfLocation(*file, bytes);
    if (!checksum || WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse response = Http::send(request(*checksum));
    // An error page is no answer, whatever it holds.
    if (WorkQueue::isCancelled() || !isSuccess(response))
        return std::nullopt;
    return response.body;
}
