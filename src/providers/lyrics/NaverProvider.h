#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Plain lyrics from the Naver music pages: for each query the lyrics search lists tracks, the
// first track's lyrics page gives title, artist and lyrics, and the first candidate that the
// validation accepts wins.
class NaverProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;
    // One query, already normalised and joined with "+": an accepted record or none.
    std::optional<Candidate> findLyrics(const std::optional<QString>& query);

    // The queries in the order they are tried. Entry 0 is always the empty string and is never
    // sent; it only stands before entry 1 for the neighbour comparison.
    static QStringList queryList(const QString& name, const QString& artist, const std::optional<QString>& albumArtist);

    // The lyrics search address for a query; none when the query cannot be encoded.
    static std::optional<QByteArray> searchUrl(const QString& baseUrl, const QString& query);
    // The lyrics page address for a track id (an id that could change the address gives none).
    static std::optional<QByteArray> lyricsUrl(const QString& baseUrl, const QString& trackId);

    // The first track id on a search page; none for the no-results page, a missing or empty id,
    // or an id that is not all ASCII letters and digits.
    static std::optional<QString> trackIdFromSearchPage(const QString& page);
    // Title and artist (attribute values, their entities and references decoded) and cleaned
    // lyrics from a lyrics page (no accuracy yet); none when a field
    // is missing or empty or the page holds the age-restriction notice instead of lyrics.
    static std::optional<Candidate> recordFromLyricsPage(const QString& page);

private:
    RequestMemo requests_;
};
