#include "providers/YVProviderLists.h"

#include "core/Song.h"
#include "providers/artwork/YVBugsParser.h"
#include "platform/Settings.h"
#include "providers/artwork/YVCoverholicParser.h"
#include "providers/artwork/YVManiaDBParser.h"
#include "providers/lyrics/YVAlsongParser.h"
#include "providers/lyrics/YVGasazipParser.h"
#include "providers/lyrics/YVGomParser.h"
#include "providers/lyrics/YVLrclibParser.h"
#include "providers/lyrics/YVLyricWikiParser.h"
#include "providers/lyrics/YVNaverParser.h"
#include "providers/lyrics/YVUtamapParser.h"

using namespace Qt::StringLiterals;

namespace {

// A provider run under the deadline of the search it belongs to, on whichever worker runs it:
// its requests end by then, and the search ends with what came back before. It goes by the
// provider's name and gives the provider's reason when nothing came.
class YVDeadlineParser : public YVParser {
public:
    YVDeadlineParser(const std::shared_ptr<Song>& song, std::unique_ptr<YVParser> provider, QDeadlineTimer deadline)
        : YVParser(song)
        , provider_(std::move(provider))
        , deadline_(deadline)
    {
        setSourceName(provider_->sourceName());
    }
    std::optional<Candidate> parse() override
    {
        const HttpDeadline deadline(deadline_);
        std::optional<Candidate> result = provider_->runParse();
        setOutcomeReason(provider_->outcomeReason());
        return result;
    }

private:
    std::unique_ptr<YVParser> provider_;
    QDeadlineTimer deadline_;
};

} // namespace

QList<YVProviderFactory> YVProviderLists::withDeadline(const QList<YVProviderFactory>& providers)
{
    const QDeadlineTimer deadline(Settings::deadlineMs());
    QList<YVProviderFactory> bounded;
    for (const YVProviderFactory& make : providers) {
        bounded.append([make, deadline](const std::shared_ptr<Song>& song) -> std::unique_ptr<YVParser> {
            return std::make_unique<YVDeadlineParser>(song, make(song), deadline);
        });
    }
    return bounded;
}

QList<YVProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
        yvProvider<YVAlsongParser>(u"Alsong"_s),
        yvProvider<YVGomParser>(u"Gom"_s),
        yvProvider<YVNaverParser>(u"Naver"_s),
        yvProvider<YVGasazipParser>(u"Gasazip"_s),
        yvProvider<YVLyricWikiParser>(u"LyricWiki"_s),
        yvProvider<YVUtamapParser>(u"Utamap"_s),
        yvProvider<YVLrclibParser>(u"LRCLIB"_s),
    };
}

QList<YVProviderFactory> YVProviderLists::artworkProviders()
{
    QList<YVProviderFactory> providers{
        yvProvider<YVBugsParser>(u"Bugs"_s),
        yvProvider<YVCoverholicParser>(u"Coverholic"_s),
    };
    // The ManiaDB interface answers only with an API key of one's own, so it joins when one is set.
    if (!Settings::key(u"maniadb"_s).isEmpty())
        providers.append(yvProvider<YVManiaDBParser>(u"ManiaDB"_s));
    return providers;
}

bool Song::searchLyricsWithQueue()
{
    return YVParallelSearch::search(YVParallelSearch::sharedSong(*this), lyricsCandidates(),
                                    YVProviderLists::withDeadline(YVProviderLists::lyricsProviders()));
}

bool Song::searchAlbumWithQueue()
{
    return YVParallelSearch::search(YVParallelSearch::sharedSong(*this), artworkCandidates(),
                                    YVProviderLists::withDeadline(YVProviderLists::artworkProviders()));
}
