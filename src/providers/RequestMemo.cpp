/*
 * Serves repeated lookups from two hashes filled on the first miss. The raw response is what is
 * stored, so fetchText applies its accept rule anew on each call, and one address can be read
 * under different rules with a single request.
 */
#include "providers/RequestMemo.h"

#include "core/Song.h"
#include "providers/lyrics/NaverOfficialArtist.h"

HttpResponse RequestMemo::get(const QByteArray& url)
{
    const auto known = answers_.constFind(url);
    if (known != answers_.constEnd())
        return *known;
    return *answers_.insert(url, ProviderRequests::get(url));
}

std::optional<QString> RequestMemo::fetchText(const QByteArray& url, ProviderRequests::Accept accept)
{
    return ProviderRequests::text(get(url), accept);
}

QString RequestMemo::officialArtist(const QString& artist)
{
    const auto known = officialArtists_.constFind(artist);
    if (known != officialArtists_.constEnd())
        return *known;
    return *officialArtists_.insert(artist, NaverOfficialArtist::officialName(artist));
}
