#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Http.h"
#include "search/Provider.h"

// The open lyrics database LRCLIB: one GET by title, artist, album and length, answered with a
// JSON record holding the track's timed lyrics (LRC text), its plain lyrics, or the mark of an
// instrumental; 404 when it does not know the track. The search takes its plain lyrics, the
// lookup of timed lyrics its timed ones; both are validated against the song, since the answer
// is found by name and not by the file.
class LrclibProvider : public Provider {
public:
    using Provider::Provider;

    // Which lyrics of the answer a record is made from.
    enum class Kind { Plain, Timed };

    // The plain lyrics for the search.
    std::optional<Candidate> parse() override;
    // The timed lines for the now-playing view; none when the database has only plain lyrics.
    std::optional<Candidate> parseTimed();

    // How the program names itself in every request to the database, as the database asks of
    // its clients: name, version and home page ("Yolvi/<version> (https://yolvi.net)").
    static QByteArray userAgent();
    // The request for a track: "duration" in whole seconds, left out (as is an empty album)
    // when unknown.
    static HttpRequest request(const QString& name, const QString& artist, const std::optional<QString>& album,
                               std::optional<double> durationSeconds);
    // Cuts a 2xx answer into an unvalidated record of the kind; none for anything that is not
    // a JSON object with lyrics of that kind, and for an instrumental.
    static std::optional<Candidate> parseAnswer(const QByteArray& body, Kind kind);

private:
    std::optional<Candidate> ask(Kind kind);
};
