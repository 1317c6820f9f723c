/*
 * Gets timed lyrics from the Alsong web service by sending a checksum of the audio file in a SOAP
 * request. The shared fingerprint helper is given the accepted file types, the number of bytes and
 * the function that builds the request, and hands back the raw answer. That answer is decoded, cut
 * into its fields and split into time stamps and lines, which become one record. Title, artist and
 * album are taken from the answer, not from the song being searched. A failure at any step gives
 * no record.
 */
#include "providers/lyrics/AlsongProvider.h"

#include <QCoreApplication>

#include "core/SongTiming.h"
#include "core/TimedLyrics.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "providers/ProviderRequests.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

QByteArray AlsongProvider::envelope(const QString& checksum)
{
    const QString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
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

HttpRequest AlsongProvider::request(const QString& checksum)
{
    HttpRequest request;
    request.method = "POST";
    request.url = PercentEncoding::encodeUrl(Settings::service(u"alsong"_s) + u"/alsongwebservice/service1.asmx"_s);
    // The SOAPAction names the same operation as the GetLyric5 element in the envelope, and the
    // content type is the one SOAP 1.2 uses; change them together with the envelope.
    request.headers = {
        {"SOAPAction", "ALSongWebServer/GetLyric5"},
        {"Content-Type", "application/soap+xml"},
        {"charset", "utf-8"},
    };
    request.body = envelope(checksum);
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

std::optional<Candidate> AlsongProvider::parseAnswer(const QString& answer)
{
    // A missing status compares unequal to "1" as well, so an answer without the field is refused
    // here too.
    if (ProviderRequests::field(answer, u"<strStatusID>", u"</strStatusID>") != u"1"_s)
        return std::nullopt;
    const std::optional<QString> title = ProviderRequests::field(answer, u"<strTitle>", u"</strTitle>");
    const std::optional<QString> artist = ProviderRequests::field(answer, u"<strArtist>", u"</strArtist>");
    const std::optional<QString> album = ProviderRequests::field(answer, u"<strAlbum>", u"</strAlbum>");
    std::optional<QString> lyric = ProviderRequests::field(answer, u"<strLyric>", u"</strLyric>");
    // All four fields must be present; an answer with lyrics but no album field, for example,
    // gives nothing.
    if (!title || !artist || !album || !lyric)
        return std::nullopt;

    // The caps of every source of timed lyrics, before the text is cut into lines.
    if (!TimedLyrics::withinCaps(TimedLyrics::utf8Size(*lyric), lyric->count(u"&lt;br&gt;"_s) + 1,
                                 QCoreApplication::translate("AlsongProvider", "Alsong 의 답")))
        return std::nullopt;
    *lyric = HtmlEntities::replace(*lyric, HtmlEntities::plainText);
    // The two lists run in parallel: entry n of one is the time of line n in the other, so both
    // must grow together.
    QList<float> sync;
    QStringList lines;
    // Each piece is "[mm:ss.xx]" followed by the line.
    for (const QString& piece : lyric->split(u"&lt;br&gt;"_s)) {
        // A piece shorter than the ten characters of a time stamp cannot be cut and is dropped.
        // One of exactly ten is kept as a timed empty line, which preserves pauses.
        if (piece.size() < 10)
            continue;
        // For "[01:02.50]Hello" the eight characters from index 1 are "01:02.50", and the text
        // from index 10 is "Hello".
        sync.append(SongTiming::timecodeToSeconds(piece.mid(1, 8)));
        lines.append(piece.mid(10));
    }

    Candidate record = TimedLyrics::record(sync, lines);
    record.name = title;
    record.artist = artist;
    record.album = album;
    return record;
}

std::optional<Candidate> AlsongProvider::parseAnswerBytes(const QByteArray& body)
{
    // Bytes that cannot be decoded end the attempt here, before any field is looked for.
    const std::optional<QString> answer = TextCodec::decode(body, TextCodec::Encoding::Utf8);
    if (!answer)
        return std::nullopt;
    return parseAnswer(*answer);
}

std::optional<Candidate> AlsongProvider::parse()
{
    // The request function is passed along uncalled, since the checksum it needs is not known at
    // this point.
    const std::optional<QByteArray> body =
        ProviderRequests::fingerprintAnswer(query(), {u"mp3"_s, u"m4a"_s, u"flac"_s}, fingerprintBytes, request);
    return body ? parseAnswerBytes(*body) : std::nullopt;
}
