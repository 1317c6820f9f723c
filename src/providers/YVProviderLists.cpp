#include "providers/YVProviderLists.h"

#include "core/YVSong.h"
#include "providers/lyrics/YVAlsongParser.h"
#include "providers/lyrics/YVGomParser.h"

QList<YVProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
        yvProvider<YVAlsongParser>(),
        yvProvider<YVGomParser>(),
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
