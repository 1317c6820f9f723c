#include "providers/YVProviderLists.h"

#include "core/YVSong.h"
#include "providers/lyrics/YVLyricWikiParser.h"
#include "providers/lyrics/YVUtamapParser.h"

QList<YVProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
        yvProvider<YVLyricWikiParser>(),
        yvProvider<YVUtamapParser>(),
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
