#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "platform/Http.h"
#include "search/Provider.h"

// The open lyrics database LRCLIB: a GET by title, artist, album and length, answered with a
// JSON record holding the track's timed lyrics (LRC text), its plain lyrics, or the mark of an
// instrumental; 404 when it does not know the track. The database matches names exactly, so
// when the tags as they are find nothing close enough, it is asked again with cleaned forms of
// them and then searched (LrclibMatch), and the record that is the track is chosen among all
// the answers by length and names; none when no record is close enough. The search takes its
// plain lyrics, the lookup of timed lyrics its timed ones.
class LrclibProvider : public Provider {
public:
    using Provider::Provider;

    // The plain lyrics for the search.
    std::optional<Candidate> parse() override;
    // Lines the listener marked wrong for the track ("these are wrong"): true for those.
    using Refused = std::function<bool(const Candidate&)>;

    // The timed lines for the now-playing view; none when the database has only plain lyrics.
    // A record marked instrumental gives a record that says so (instrumental, no lines). With
    // refused, a record whose lines it refuses is passed over for the next best that is the
    // track, and the database is asked on (the cleaned forms, the search) while every record that
    // is the track has been refused.
    std::optional<Candidate> parseTimed(const Refused& refused = {});

    // How the program names itself in every request to the database, as the database asks of
    // its clients: name, version and home page ("Yolvi/<version> (https://yolvi.net)").
    static QByteArray userAgent();

    // The most /api/get requests of one lookup before the database is searched.
    static constexpr int maxGets = 4;

    // The request for a track: "duration" in whole seconds, left out (as is an empty album)
    // when unknown.
    static HttpRequest request(const QString& name, const QString& artist, const std::optional<QString>& album,
                               std::optional<double> durationSeconds);
    // A search by title and artist, or by free words when artist is empty ("q").
    static HttpRequest searchRequest(const QString& name, const QString& artist);

private:
    // Which lyrics of the answer a record is made from.
    enum class Kind { Plain, Timed };

    std::optional<Candidate> ask(Kind kind, const Refused& refused = {});
};
