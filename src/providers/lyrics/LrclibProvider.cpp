#include "providers/lyrics/LrclibProvider.h"

#include <QCoreApplication>
#include <cmath>

#include "core/LrcParser.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "providers/lyrics/LrclibMatch.h"
#include "search/SongMatch.h"

using namespace Qt::StringLiterals;

HttpRequest LrclibProvider::request(const QString& name, const QString& artist, const std::optional<QString>& album,
                                    std::optional<double> durationSeconds)
{
    QByteArray query = "track_name=" + PercentEncoding::encodeComponent(name)
        + "&artist_name=" + PercentEncoding::encodeComponent(artist);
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

HttpRequest LrclibProvider::searchRequest(const QString& name, const QString& artist)
{
    const QByteArray query = artist.isEmpty() ? "q=" + PercentEncoding::encodeComponent(name)
                                              : "track_name=" + PercentEncoding::encodeComponent(name)
            + "&artist_name=" + PercentEncoding::encodeComponent(artist);
    HttpRequest request;
    request.method = "GET";
    request.url = PercentEncoding::encodeUrl(Settings::service(u"lrclib"_s) + u"/api/search?"_s) + query;
    request.headers = {{"User-Agent", userAgent()}};
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

namespace {

// The record of the kind asked made from the database's record, with its names; none when it has
// no lyrics of that kind. An instrumental gives a record that says so, to the lookup of timed
// lyrics only.
std::optional<Candidate> candidateOf(const LrclibMatch::Record& chosen, bool timed)
{
    std::optional<Candidate> record;
    if (chosen.instrumental) {
        if (!timed)
            return std::nullopt;
        record = Candidate();
        record->instrumental = true;
    } else if (timed) {
        if (!chosen.syncedLyrics.isEmpty())
            record =
                LrcParser::parse(chosen.syncedLyrics, QCoreApplication::translate("LrclibProvider", "LRCLIB 의 답"));
    } else if (!chosen.plainLyrics.isEmpty()) {
        record = Candidate();
        record->lyricsString = chosen.plainLyrics;
    }
    if (!record)
        return std::nullopt;
    record->name = chosen.trackName;
    record->artist = chosen.artistName;
    if (!chosen.albumName.isEmpty())
        record->album = chosen.albumName;
    return record;
}

} // namespace

std::optional<Candidate> LrclibProvider::ask(Kind kind, const Refused& refused)
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || songName->isEmpty() || !songArtist || songArtist->isEmpty() || WorkQueue::isCancelled())
        return std::nullopt;
    const std::shared_ptr<Track> track = this->track();
    const LrclibMatch::Tags tags{*songName, *songArtist, album(), track ? track->duration() : std::nullopt};
    const bool timed = kind == Kind::Timed;

    // Every record the database gave, from which the track's own is chosen at the end.
    QList<LrclibMatch::Record> records;
    // The record taken: the best that is the track whose lines are not refused.
    std::optional<std::optional<Candidate>> chosen;
    const auto choose = [&] {
        for (const LrclibMatch::Record& record : LrclibMatch::ranked(records, tags)) {
            std::optional<Candidate> made = candidateOf(record, timed);
            if (!refused || !made || !refused(*made)) {
                chosen = std::move(made);
                return true;
            }
        }
        return false;
    };
    // Records that are the track but whose lines were all refused.
    const auto refusedOnly = [&] { return !chosen && !LrclibMatch::ranked(records, tags).isEmpty(); };

    // The tags as they are first, then the cleaned forms, each pair once.
    QList<std::pair<QString, QString>> pairs;
    const QStringList titles = LrclibMatch::titleQueries(tags.title, tags.artist);
    const QStringList artists = LrclibMatch::artistQueries(tags.artist);
    for (const QString& artistForm : artists) {
        for (const QString& titleForm : titles) {
            if (pairs.size() < maxGets && !pairs.contains(std::pair(titleForm, artistForm)))
                pairs.append({titleForm, artistForm});
        }
    }
    for (const auto& [titleForm, artistForm] : pairs) {
        const HttpResponse response = Http::send(request(titleForm, artistForm, tags.album, tags.duration));
        if (WorkQueue::isCancelled())
            return std::nullopt;
        if (ProviderRequests::isSuccess(response)) {
            if (const std::optional<LrclibMatch::Record> record = LrclibMatch::readRecord(response.body))
                records.append(*record);
        }
        if (choose())
            break;
    }
    // Then the search: by the cleaned title and artist, then by their words alone.
    const QString cleanTitle = LrclibMatch::cleanTitle(tags.title, tags.artist);
    const QString mainArtist = artists.size() > 1 ? artists.last() : artists.value(0);
    for (const HttpRequest& search :
         {searchRequest(cleanTitle, mainArtist), searchRequest(cleanTitle + u' ' + mainArtist, QString())}) {
        if (chosen)
            break;
        const HttpResponse response = Http::send(search);
        if (WorkQueue::isCancelled())
            return std::nullopt;
        if (ProviderRequests::isSuccess(response))
            records += LrclibMatch::readSearchAnswer(response.body);
        choose();
    }
    if (!chosen) {
        if (refusedOnly())
            setOutcomeReason(
                QCoreApplication::translate("LrclibProvider", "이 곡의 기록이 모두 잘못된 가사로 표시되었습니다"));
        else if (!records.isEmpty())
            setOutcomeReason(QCoreApplication::translate("LrclibProvider",
                                                         "길이와 이름이 충분히 가까운 기록이 없습니다 (%1 개 살펴봄)")
                                 .arg(records.size()));
        return std::nullopt;
    }
    std::optional<Candidate> record = std::move(*chosen);
    if (!record)
        return std::nullopt;
    // The choice above is stricter than the names alone (it holds the length too); the
    // validation's accuracy still ranks the record among the others of a search, and a record
    // chosen through cleaned names that the plain check rejects counts as just accepted.
    if (judgeCandidate(*record) == 0) {
        record->accuracy = SongMatch::acceptedAccuracy;
        setOutcomeReason(QString());
    }
    return record;
}

std::optional<Candidate> LrclibProvider::parse()
{
    return ask(Kind::Plain);
}

std::optional<Candidate> LrclibProvider::parseTimed(const Refused& refused)
{
    return ask(Kind::Timed, refused);
}
