/*
 * Finds time-synchronised lyrics by the MD5 checksum of the track's file instead of by title and
 * artist. After checking the file type, parse() sends the SOAP request made by request() and
 * envelope(), and passes a successful answer through parseAnswerBytes() to parseAnswer(). The
 * answer is cut by text markers, not read by an XML parser. In the resulting record sync and
 * lyricsArray are parallel lists: entry i of one is the time of entry i of the other.
 */
#include "providers/lyrics/YVAlsongParser.h"

#include <QFileInfo>

#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

using namespace Qt::StringLiterals;

namespace {

// The request time-out; "services/timeoutMs" lets a test shorten it.
int timeoutMs()
{
    // A value that is not a number converts to 0 and so, like a negative one, falls back to the
    // default.
    const int configured = Settings::value(u"services/timeoutMs"_s, 20000).toInt();
    return configured > 0 ? configured : 20000;
}

// Piece 1 of the answer split at the opening marker, cut at the closing marker; none when either
// marker is missing or the closing one does not follow within that piece.
std::optional<QString> field(const QString& answer, QStringView open, QStringView close)
{
    const qsizetype at = answer.indexOf(open);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + open.size();
    qsizetype pieceEnd = answer.indexOf(open, begin);
    if (pieceEnd < 0)
        pieceEnd = answer.size();
    const qsizetype end = answer.indexOf(close, begin);
    // With markers A and B, "A1BA2B" gives "1", but "A1A2B" gives none: its piece ends at 2 while
    // the first B stands at 4. An empty field such as "AB" gives an empty string, not none.
    if (end < 0 || end + close.size() > pieceEnd)
        return std::nullopt;
    return answer.mid(begin, end - begin);
}

}  // namespace

QByteArray YVAlsongParser::envelope(const QString& checksum)
{
    const QString text =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope"
        " xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:ns2=\"ALSongWebServer/Service1Soap\""
        " xmlns:ns1=\"ALSongWebServer\""
        " xmlns:ns3=\"ALSongWebServer/Service1Soap12\">"
        "<SOAP-ENV:Body><ns1:GetLyric5><ns1:stQuery>"
        "<ns1:strChecksum>%1</ns1:strChecksum>"
        "<ns1:strVersion>2.0 beta2</ns1:strVersion>"
        "<ns1:strMACAddress>ffffffffffff</ns1:strMACAddress>"
        "<ns1:strIPAddress>255.255.255.0</ns1:strIPAddress>"
        "</ns1:stQuery></ns1:GetLyric5></SOAP-ENV:Body></SOAP-ENV:Envelope>"_s;
    // The checksum is 32 hexadecimal digits; anything else must not shape the document.
    return text.arg(checksum.toHtmlEscaped()).toUtf8();
}

HttpRequest YVAlsongParser::request(const QString& checksum)
{
    HttpRequest request;
    request.method = "POST";
    request.url = Http::encodeUrl(Settings::service(u"alsong"_s) + u"/alsongwebservice/service1.asmx"_s);
    // The SOAPAction names the same GetLyric5 operation that the envelope calls, so the two must
    // be changed together.
    request.headers = {
        {"SOAPAction", "ALSongWebServer/GetLyric5"},
        {"Content-Type", "application/soap+xml"},
        {"charset", "utf-8"},
    };
    request.body = envelope(checksum);
    request.timeoutMs = timeoutMs();
    return request;
}

std::optional<YVResult> YVAlsongParser::parseAnswer(const QString& answer)
{
    // A missing status compares unequal to "1", so it is refused like any other status.
    if (field(answer, u"<strStatusID>", u"</strStatusID>") != u"1"_s)
        return std::nullopt;
    const std::optional<QString> title = field(answer, u"<strTitle>", u"</strTitle>");
    const std::optional<QString> artist = field(answer, u"<strArtist>", u"</strArtist>");
    const std::optional<QString> album = field(answer, u"<strAlbum>", u"</strAlbum>");
    std::optional<QString> lyric = field(answer, u"<strLyric>", u"</strLyric>");
    // Only a missing field is refused here; an empty title, artist, album or lyric passes.
    if (!title || !artist || !album || !lyric)
        return std::nullopt;

    // The ampersand is replaced first, so a doubly escaped "&amp;quot;" also ends as a plain
    // quote. The escaped break between lines has to stay as it is, because the split below looks
    // for it.
    lyric->replace(u"&amp;"_s, u"&"_s).replace(u"&quot;"_s, u"\""_s).replace(u"&apos;"_s, u"'"_s);
    // This is the highest time that the mm:ss.xx form can write, used for the entries after the
    // last line.
    const float sentinel = timecodeToSeconds(u"99:99.99"_s);
    // Two blank entries stand before the lines and two after them, in both lists. Three sung lines
    // therefore give seven entries in each.
    QList<float> sync{-1.0f, -1.0f};
    QStringList lines{u" "_s, u" "_s};
    // Each piece is "[mm:ss.xx]" followed by the line.
    for (const QString& piece : lyric->split(u"&lt;br&gt;"_s)) {
        // The time stamp alone takes ten characters, so a shorter piece has none. A piece of
        // exactly ten is kept as an empty line with its time.
        if (piece.size() < 10)
            continue;
        // "[01:23.45]Hello" gives the time "01:23.45" and the line "Hello". Both appends must
        // happen together, or every later line would get the wrong time.
        sync.append(timecodeToSeconds(piece.mid(1, 8)));
        lines.append(piece.mid(10));
    }
    sync << sentinel << sentinel;
    lines << u" "_s << u" "_s;

    YVResult record;
    record.sync = sync;
    record.lyricsArray = lines;
    // The joined text includes the blank lines at both ends.
    record.lyricsString = lines.join(u'\n');
    record.name = title;
    record.artist = artist;
    record.album = album;
    // The accuracy is fixed, since the match rests on the checksum and no title or artist is
    // compared.
    record.accuracy = 1000;
    return record;
}

std::optional<YVResult> YVAlsongParser::parseAnswerBytes(const QByteArray& body)
{
    const std::optional<QString> answer = TextCodec::decode(body, TextCodec::Encoding::Utf8);
    if (!answer)
        return std::nullopt;
    return parseAnswer(*answer);
}

std::optional<YVResult> YVAlsongParser::parse()
{
    const std::optional<QUrl> file = location();
    if (!thisTrack() || !file)
        return std::nullopt;
    // suffix() takes what follows the last dot, so "a.b.mp3" counts as "mp3".
    const QString extension = QFileInfo(file->path()).suffix();
    if (extension.compare(u"mp3", Qt::CaseInsensitive) != 0 && extension.compare(u"m4a", Qt::CaseInsensitive) != 0
        && extension.compare(u"flac", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const std::optional<QString> checksum = getMD5ValueOfLocation(*file, fingerprintBytes);
    // Checked after the file has been read, so that a search cancelled meanwhile sends no request.
    if (!checksum || WorkQueue::isCancelled())
        return std::nullopt;
    const HttpResponse response = Http::send(request(*checksum));
    // An answer that arrives after cancellation is dropped unread.
    if (WorkQueue::isCancelled() || !response.ok)
        return std::nullopt;
    // An error page is no answer, whatever it holds.
    if (response.status < 200 || response.status > 299)
        return std::nullopt;
    return parseAnswerBytes(response.body);
}
