#pragma once

#include <QList>
#include <memory>
#include <optional>

#include "search/YVParallelSearch.h"

// The one place that knows every provider: the lists that the lyrics and the artwork search
// run, in their fixed order.
class YVProviderLists {
public:
    static QList<YVProviderFactory> lyricsProviders();
    static QList<YVProviderFactory> artworkProviders();

    // The timed lyrics of the song's file as the now-playing window follows them: Alsong first,
    // then Gom, the two together within the lookup deadline (Settings::deadlineMs); none when
    // neither has them in time.
    static std::optional<YVResult> syncedLyrics(const std::shared_ptr<YVSong>& song);
};
