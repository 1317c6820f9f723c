#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Plain lyrics from the Gasazip site: for each query the search page lists hits as
// "title - artist" links, the validation judges them in page order, and the first accepted
// hit's lyrics page gives the lyrics.
class GasazipProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;
    // One query, already normalised and joined with "+": a complete accepted record or none.
    std::optional<Candidate> findLyrics(const std::optional<QString>& query);

    // The search address for a query; none when the query cannot be encoded.
    static std::optional<QByteArray> searchUrl(const QString& baseUrl, const QString& query);
    // The lyrics page address for a hit's number (a number that could change the address gives none).
    static std::optional<QByteArray> lyricsUrl(const QString& baseUrl, const QString& gasazipID);

    // True when the page says that nothing was found ("0개의 가사가 검색" not preceded by a digit,
    // so that "10개의 가사가 검색" still counts as hits).
    static bool isNoResultsPage(const QString& page);
    // One hit: the text after one "view.html?no=". A record with sourceId (the page number), "name" and "artist"
    // (entities replaced), or none when a field is missing or empty or the number is unusable.
    static std::optional<Candidate> hitFromPiece(const QString& hitPiece);
    // Walks the hits of a search page in page order and gives the first one that accept takes
    // (accept may add to the record); none for the no-results page or when no hit is taken.
    static std::optional<Candidate> firstAcceptedHit(const QString& page,
                                                     const std::function<bool(Candidate&)>& accept);
    // Every usable hit of a search page in page order.
    static QList<Candidate> hitsFromSearchPage(const QString& page);
    // The cleaned lyrics of a lyrics page; none when the markers are missing or the text is empty.
    static std::optional<QString> lyricsFromLyricsPage(const QString& page);

private:
    RequestMemo requests_;
};
