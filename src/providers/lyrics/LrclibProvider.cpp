#include "providers/lyrics/LrclibProvider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

#include "core/LrcParser.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"

using namespace Qt::StringLiterals;

namespace {

// A text field of the answer; none when it is missing, null, empty or not text.
std::optional<QString> textField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

HttpRequest LrclibProvider::request(const QString& name, const QString& artist, const std::optional<QString>& album,
                                    std::optional<double> durationSeconds)
{
    QByteArray query = "track_name=" + PercentEncoding::encodeComponent(name) + "&artist_name=" + PercentEncoding::encodeComponent(artist);
    if (album && !album->isEmpty())
        query += "&album_name=" + PercentEncoding::encodeComponent(*album);
    if (durationSeconds && std::isfinite(*durationSeconds) && *durationSeconds >= 0.5 && *durationSeconds < 1e7)
        query += "&duration=" + QByteArray::number(qRound64(*durationSeconds));

    HttpRequest request;
    request.method = "GET";
    request.url = PercentEncoding::encodeUrl(Settings::service(u"lrclib"_s) + u"/api/get?"_s) + query;
    request.headers = {{"User-Agent", userAgent()}};
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

QByteArray LrclibProvider::userAgent()
{
    return Http::userAgent() + " (https://yolvi.net)";
}

std::optional<Candidate> LrclibProvider::parseAnswer(const QByteArray& body, Kind kind)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    if (answer.value(u"instrumental"_s).toBool(false))
        return std::nullopt;

    std::optional<Candidate> record;
    if (kind == Kind::Timed) {
        if (const std::optional<QString> timed = textField(answer, u"syncedLyrics"_s))
            record = LrcParser::parse(*timed, u"the LRCLIB answer"_s);
    } else if (const std::optional<QString> plain = textField(answer, u"plainLyrics"_s)) {
        record = Candidate();
        record->lyricsString = *plain;
    }
    if (!record)
        return std::nullopt;
    record->name = textField(answer, u"trackName"_s);
    record->artist = textField(answer, u"artistName"_s);
    record->album = textField(answer, u"albumName"_s);
    if (!record->name || !record->artist)
        return std::nullopt;
    return record;
}

std::optional<Candidate> LrclibProvider::ask(Kind kind)
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || songName->isEmpty() || !songArtist || songArtist->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::shared_ptr<Track> track = this->track();
    const HttpResponse response
        = Http::send(request(*songName, *songArtist, album(), track ? track->duration() : std::nullopt));
    if (WorkQueue::isCancelled() || !ProviderRequests::isSuccess(response))
        return std::nullopt;
    std::optional<Candidate> record = parseAnswer(response.body, kind);
    if (!record || judgeCandidate(*record) == 0)
        return std::nullopt;
    return record;
}

std::optional<Candidate> LrclibProvider::parse()
{
    return ask(Kind::Plain);
}

std::optional<Candidate> LrclibProvider::parseTimed()
{
    return ask(Kind::Timed);
}
