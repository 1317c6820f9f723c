/*
 * Keeps each response under its address and each official name under the artist as spelled, so
 * "Abc" and "abc" are looked up separately. getText decodes the stored response again on every
 * call, under the rule passed to that call.
 */
#include "providers/YVRequestMemo.h"

#include "core/Song.h"

HttpResponse YVRequestMemo::get(const QByteArray& url)
{
    const auto known = answers_.constFind(url);
    if (known != answers_.constEnd())
        return *known;
    return *answers_.insert(url, YVProviderRequests::get(url));
}

std::optional<QString> YVRequestMemo::getText(const QByteArray& url, YVProviderRequests::Accept accept)
{
    return YVProviderRequests::text(get(url), accept);
}

QString YVRequestMemo::officialArtist(const QString& artist)
{
    const auto known = officialArtists_.constFind(artist);
    if (known != officialArtists_.constEnd())
        return *known;
    return *officialArtists_.insert(artist, Song::replaceArtistWithOfficialArtist(artist));
}
