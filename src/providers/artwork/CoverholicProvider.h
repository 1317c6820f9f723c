#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Album artwork from the Coverholic cover site: searches by album title alone, then the image
// of the first listed cover that matches the song.
class CoverholicProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;
    // One search for a query already normalised; a complete record with artwork, or none.
    std::optional<Candidate> findArtwork(const std::optional<QString>& query);

    // The queries of parse in order; entry 0 is the empty string, which is never sent.
    QStringList queryList() const;

    // The cover entries of a search page in page order, each with sourceId (the image
    // link as listed), "artist" and "album" (entities replaced); entries with a missing or empty
    // link, title or artist, or a link that imageAddress refuses, are left out. None for a page
    // without covers.
    static QList<Candidate> coverEntries(const QString& page);
    // The address of an image link: a path ("/...") on the site's root address (so two slashes
    // follow the host), or an absolute http or https address unchanged. Any other link (another
    // scheme, a relative path, white space or control characters) gives none.
    static std::optional<QByteArray> imageAddress(const QString& link, const QString& siteAddress);

    static QByteArray searchAddress(const QString& query);

private:
    RequestMemo requests_;
};
