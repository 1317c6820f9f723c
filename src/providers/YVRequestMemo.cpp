#include "providers/YVRequestMemo.h"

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
