#pragma once

#include <QList>

#include "search/YVParallelSearch.h"

// The one place that knows every provider: the lists that the lyrics and the artwork search
// run, in their fixed order.
class YVProviderLists {
public:
    static QList<YVProviderFactory> lyricsProviders();
    static QList<YVProviderFactory> artworkProviders();
};
