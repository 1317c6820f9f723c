#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

#include "platform/Http.h"
#include "providers/ProviderRequests.h"

// The answers one provider has had during its one search, by address. Different queries often
// lead to the same page (the same first hit, the same album), and asking again would bring the
// same answer: an address already asked, whatever came back then, failures included, is
// answered from here and never sent twice. Likewise the official name of an artist, which many
// rows of one result page share, is looked up once.
class RequestMemo {
public:
    RequestMemo() = default;
    Q_DISABLE_COPY_MOVE(RequestMemo)

    // ProviderRequests::get, once per address.
    HttpResponse get(const QByteArray& url);
    // ProviderRequests::fetchText, once per address.
    std::optional<QString> fetchText(const QByteArray& url,
                                     ProviderRequests::Accept accept = ProviderRequests::Accept::Success);
    // Song::replaceArtistWithOfficialArtist, once per artist.
    QString officialArtist(const QString& artist);

private:
    QHash<QByteArray, HttpResponse> answers_;
    QHash<QString, QString> officialArtists_;
};
