#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Album artwork from the ManiaDB music database's XML interface: up to twelve searches by album
// and by song title, the details of each listed album, then the cover of the first album that
// matches the song. No search runs it; it stands beside the other artwork providers.
class ManiaDbProvider : public Provider {
public:
    using Provider::Provider;

    static constexpr int requestTypeCount = 12;

    std::optional<Candidate> parse() override;
    // One search of the given request type (0 to 11); a complete record with artwork, or none.
    std::optional<Candidate> findArtwork(int type);

    // The search address of a request type, none for a type outside 0 to 11.
    std::optional<QByteArray> searchAddress(int type) const;
    static QByteArray detailsAddress(const QString& albumId);

    // The "<total>" of a search answer read as a decimal number; none when missing or unreadable.
    static std::optional<qint64> total(const QString& answer);
    // The album ids of the listed items in answer order; empty ids and ids that could not stand
    // as one path segment (see ProviderRequests::isPathSafeId) are left out.
    static QStringList itemIds(const QString& answer);
    // The short title and the first artist name of an album's details; none when either is
    // missing or empty.
    static std::optional<QPair<QString, QString>> albumDetails(const QString& details);
    // "/images/album/<first three characters of the id>/<id>_1_f.jpg"; none for an id shorter
    // than three characters.
    static std::optional<QString> imagePath(const QString& id);

private:
    RequestMemo requests_;
};
