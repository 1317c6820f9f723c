#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Album artwork from the Bugs music site: album searches by album and artist, then the cover
// of the first album listed that matches the song.
class BugsProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;
    // One album search for a query already normalised and joined with "+"; a complete record
    // with artwork, or none.
    std::optional<Candidate> findArtwork(const std::optional<QString>& query);

    // The queries of parse in order; entry 0 is the empty string, which is never sent.
    QStringList queryList() const;

    // The album entries of a search page in page order, each with sourceId (the album number), "artist" and "album"
    // (entities replaced); entries with a missing, empty or unusable id, title or artist are
    // left out. None for an empty-result page or one without any album entry.
    static QList<Candidate> albumEntries(const QString& page, const QString& albumPagePrefix);
    // "/album/images/original/<id without its last two characters>/<id>.jpg"; none for an id
    // shorter than two characters.
    static std::optional<QString> imagePath(const QString& id);

    // Addresses on the configured hosts.
    static QByteArray searchAddress(const QString& query);
    static QString albumPagePrefix();

private:
    RequestMemo requests_;
};
