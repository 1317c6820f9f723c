/*
 * Gets timed lyrics from the Gom service with a GET request that carries a checksum of the audio
 * file. The shared fingerprint helper obtains the raw answer for an mp3 file, which is decoded
 * from code page 949 and cut into sync items. Each item gives a start time in milliseconds, stored
 * in seconds, and its line. No title, artist or album is read from the answer, so the finished
 * record is given those of the song.
 */
#include "providers/lyrics/GomProvider.h"

#include <QCoreApplication>
#include <cfloat>
#include <cmath>

#include "core/TimedLyrics.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "providers/ProviderRequests.h"
#include "search/CharacterReferences.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count, because the callers subtract the code of "0" to get the value;
    // QChar::isDigit would also accept digits of other scripts, for which that sum is wrong.
    return c >= u'0' && c <= u'9';
}

// A number read the lenient way: leading spaces, a sign, digits with an optional fraction and
// exponent; reading stops at the first character that cannot continue it; no number is 0.
// Too large a value becomes infinite rather than wrapping.
float lenientNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // "12.5e2" first builds 12, then 12.5 from the fraction, and the exponent makes it 1250.
    double value = 0;
    bool digits = false;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        digits = true;
    }
    if (i < text.size() && text.at(i) == u'.') {
        double scale = 0.1;
        for (++i; i < text.size() && isDigit(text.at(i)); ++i) {
            value += (text.at(i).unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    // A sign or a point without any digit is no number, while ".5" and "5." both are.
    if (!digits)
        return 0;
    // An exponent cannot change 0 or infinity, and applying one could make NaN of them.
    if (value != 0 && !std::isinf(value) && i + 1 < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        // The length check above guarantees a character at j. If no digit follows, as in "5e-",
        // the exponent stays 0 and the value is multiplied by 1.
        qsizetype j = i + 1;
        bool negativeExponent = false;
        if (text.at(j) == u'-' || text.at(j) == u'+') {
            negativeExponent = text.at(j) == u'-';
            ++j;
        }
        // The cap applied after each digit keeps a long exponent from overflowing the int.
        int exponent = 0;
        for (; j < text.size() && isDigit(text.at(j)); ++j)
            exponent = std::min(exponent * 10 + (text.at(j).unicode() - u'0'), 100000);
        value *= std::pow(10.0, negativeExponent ? -exponent : exponent);
    }
    if (negative)
        value = -value;
    // The range is tested while the value is still a double, since converting one that a float
    // cannot hold is undefined.
    if (std::isinf(value) || std::fabs(value) > FLT_MAX)
        return negative ? -INFINITY : INFINITY;
    return float(value);
}

} // namespace

HttpRequest GomProvider::request(const QString& checksum)
{
    HttpRequest request;
    request.method = "GET";
    // The checksum is encoded as a component so that it stays a single parameter value.
    request.url =
        PercentEncoding::encodeUrl(Settings::service(u"gom"_s) + u"/cgi-bin/lyrics.cgi?cmd=find_get_lyrics&file_key="_s)
        + PercentEncoding::encodeComponent(checksum);
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

std::optional<Candidate> GomProvider::parseAnswer(const QString& answer)
{
    const QString statusMarker = u"<lyrics_reply result=\""_s;
    const qsizetype status = answer.indexOf(statusMarker);
    // The bounds are tested before the character is read, as the answer may end right after the
    // marker. A first character other than "0" means no lyrics.
    if (status < 0 || status + statusMarker.size() >= answer.size() || answer.at(status + statusMarker.size()) != u'0')
        return std::nullopt;
    // The line break and two tabs belong to the marker, so an answer laid out differently has no
    // body here.
    const std::optional<QString> body = ProviderRequests::field(answer, u"<body>\r\n\t\t", u"</body>");
    if (!body || body->isEmpty())
        return std::nullopt;
    // The caps of every source of timed lyrics, before the text is cut into lines.
    if (!TimedLyrics::withinCaps(TimedLyrics::utf8Size(*body), body->count(u"<sync"_s),
                                 QCoreApplication::translate("GomProvider", "Gom 의 답")))
        return std::nullopt;

    // Each step runs once, so a character reference that only appears through the entity
    // replacement stays as it is.
    const QString text = HtmlEntities::replace(CharacterReferences::decode(*body), HtmlEntities::plainText);
    QList<float> sync;
    QStringList lines;
    // Each item is <sync start="milliseconds">line, the closing tag cut off by the split.
    for (const QString& item : text.split(u"</sync>\r\n\t\t"_s)) {
        if (item.size() < 10)
            continue;
        // An item without the end of its opening tag has no time; it is skipped before either list
        // grows, which keeps them the same length.
        const qsizetype timeEnd = item.indexOf(u"\">");
        if (timeEnd < 0)
            continue;
        // The opening <sync start=" is 13 characters long. In <sync start="12340">Hello the tag
        // ends at 18, so the time is the five characters from 13, or 12.34 seconds, and the line
        // starts at 20. An empty time counts as 0.
        const QStringView time = timeEnd > 13 ? QStringView(item).mid(13, timeEnd - 13) : QStringView();
        sync.append(lenientNumber(time) / 1000.0f);
        const qsizetype lineStart = timeEnd + 2;
        // The split removes a closing tag only together with the line break and tabs behind it;
        // the last item can still carry one, which is cut here.
        const qsizetype lineEnd = item.indexOf(u"</sync>", lineStart);
        lines.append(item.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart));
    }
    return TimedLyrics::record(sync, lines);
}

std::optional<Candidate> GomProvider::parseAnswerBytes(const QByteArray& body)
{
    const std::optional<QString> answer = TextCodec::decode(body, TextCodec::Encoding::Cp949);
    if (!answer)
        return std::nullopt;
    return parseAnswer(*answer);
}

std::optional<Candidate> GomProvider::parse()
{
    const std::optional<QByteArray> body =
        ProviderRequests::fingerprintAnswer(query(), {u"mp3"_s}, fingerprintBytes, request);
    // The decoder runs only when an answer came back; otherwise the record stays empty and the
    // song's details are not filled in.
    std::optional<Candidate> record = body ? parseAnswerBytes(*body) : std::nullopt;
    if (record) {
        record->name = name();
        record->artist = artist();
        record->album = album();
    }
    return record;
}
