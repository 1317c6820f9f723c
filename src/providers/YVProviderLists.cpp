#include "providers/YVProviderLists.h"

#include "core/YVSong.h"
#include "providers/lyrics/YVAlsongParser.h"
#include "providers/lyrics/YVGomParser.h"
#include "providers/lyrics/YVLyricWikiParser.h"
#include "providers/lyrics/YVUtamapParser.h"

QList<YVProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
        yvProvider<YVAlsongParser>(),
        yvProvider<YVGomParser>(),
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
