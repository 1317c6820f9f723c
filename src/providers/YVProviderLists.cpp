#include "providers/YVProviderLists.h"

#include "core/YVSong.h"

QList<YVProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
    };
}

QList<YVProviderFactory> YVProviderLists::artworkProviders()
{
    return {
    };
}

bool YVSong::searchLyricsWithQueue()
{
    return YVParallelSearch::search(YVParallelSearch::sharedSong(*this), parsedLyricsDictsArray(),
                                    YVProviderLists::lyricsProviders());
}

bool YVSong::searchAlbumWithQueue()
{
    return YVParallelSearch::search(YVParallelSearch::sharedSong(*this), parsedAlbumDictsArray(),
                                    YVProviderLists::artworkProviders());
}
