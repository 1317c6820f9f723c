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
class YVDeadlineParser : public Provider {
public:
    YVDeadlineParser(const std::shared_ptr<Song>& song, std::unique_ptr<Provider> provider, QDeadlineTimer deadline)
        : Provider(song)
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
    std::unique_ptr<Provider> provider_;
    QDeadlineTimer deadline_;
};

} // namespace

QList<ProviderFactory> YVProviderLists::withDeadline(const QList<ProviderFactory>& providers)
{
    const QDeadlineTimer deadline(Settings::deadlineMs());
    QList<ProviderFactory> bounded;
    for (const ProviderFactory& make : providers) {
        bounded.append([make, deadline](const std::shared_ptr<Song>& song) -> std::unique_ptr<Provider> {
            return std::make_unique<YVDeadlineParser>(song, make(song), deadline);
        });
    }
    return bounded;
}

QList<ProviderFactory> YVProviderLists::lyricsProviders()
{
    return {
        namedProvider<YVAlsongParser>(u"Alsong"_s),
        namedProvider<YVGomParser>(u"Gom"_s),
        namedProvider<YVNaverParser>(u"Naver"_s),
        namedProvider<YVGasazipParser>(u"Gasazip"_s),
        namedProvider<YVLyricWikiParser>(u"LyricWiki"_s),
        namedProvider<YVUtamapParser>(u"Utamap"_s),
        namedProvider<YVLrclibParser>(u"LRCLIB"_s),
    };
}

QList<ProviderFactory> YVProviderLists::artworkProviders()
{
    QList<ProviderFactory> providers{
        namedProvider<YVBugsParser>(u"Bugs"_s),
        namedProvider<YVCoverholicParser>(u"Coverholic"_s),
    };
    // The ManiaDB interface answers only with an API key of one's own, so it joins when one is set.
    if (!Settings::key(u"maniadb"_s).isEmpty())
        providers.append(namedProvider<YVManiaDBParser>(u"ManiaDB"_s));
    return providers;
}

bool Song::searchLyricsWithQueue()
{
    return ParallelSearch::search(ParallelSearch::sharedSong(*this), lyricsCandidates(),
                                    YVProviderLists::withDeadline(YVProviderLists::lyricsProviders()));
}

bool Song::searchAlbumWithQueue()
{
    return ParallelSearch::search(ParallelSearch::sharedSong(*this), artworkCandidates(),
                                    YVProviderLists::withDeadline(YVProviderLists::artworkProviders()));
}
