#include "providers/YVProviderLists.h"

#include "core/YVSong.h"
#include "providers/artwork/YVBugsParser.h"
#include "providers/artwork/YVCoverholicParser.h"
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
        yvProvider<YVBugsParser>(),
        yvProvider<YVCoverholicParser>(),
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
