#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Plain lyrics from the LyricWiki site: one wiki page per song, named "Artist:Title".
// First the page built from the song's own artist and title, then the wiki's search with a
// series of queries; the first page whose record the validation accepts wins.
class LyricWikiProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;
    // With a query: the first hit of the wiki's search. Without: the page named after the song.
    // An unvalidated record (artist, name, lyricsString), or none.
    std::optional<Candidate> findLyrics(const std::optional<QString>& query);

    // The pieces below are pure and cut the site's pages by their markers.

    // The search queries, entry 0 being the empty string that the walk starts after.
    static QStringList queryList(const QString& name, const QString& artist, const QString& albumArtist);
    // "Artist:Title" with every word capitalised, as the wiki names its pages.
    static QString pageNameFor(const QString& artist, const QString& title);
    // The page name of the first search hit, its entities and references decoded; none for the
    // no-results page or missing markers.
    static std::optional<QString> searchHitPageName(const QString& page);
    // Artist and title of a page name (pieces 0 and 1 at ":"); none without a piece 1.
    static std::optional<std::pair<QString, QString>> splitPageName(const QString& pageName);
    static bool needsContent(const QString& page);
    // The lyrics of a song page as plain text, or none.
    static std::optional<QString> lyricsFromPage(const QString& page);
    // The address of a page: path prefix and page name (spaces already "_"), percent-encoded;
    // empty when the page name could step out of the page it names.
    static QByteArray pageUrl(const QString& base, const QString& prefix, const QString& pageName);
    static QByteArray searchUrl(const QString& base, const QString& query);

private:
    std::optional<Candidate> fetchPage(const QString& pageName, const QString& artist, const QString& title);
    RequestMemo requests_;
};
