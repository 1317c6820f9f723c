#include "providers/ProviderLists.h"

#include "core/Song.h"
#include "providers/artwork/BugsProvider.h"
#include "platform/Settings.h"
#include "providers/artwork/CoverholicProvider.h"
#include "providers/artwork/ManiaDbProvider.h"
#include "providers/lyrics/AlsongProvider.h"
#include "providers/lyrics/GasazipProvider.h"
#include "providers/lyrics/GomProvider.h"
#include "providers/lyrics/LrclibProvider.h"
#include "providers/lyrics/LyricWikiProvider.h"
#include "providers/lyrics/NaverProvider.h"
#include "providers/lyrics/UtamapProvider.h"

using namespace Qt::StringLiterals;

namespace {

// A provider run under the deadline of the search it belongs to, on whichever worker runs it:
// its requests end by then, and the search ends with what came back before. It goes by the
// provider's name and gives the provider's reason when nothing came.
class DeadlineProvider : public Provider {
public:
    DeadlineProvider(const std::shared_ptr<Song>& song, std::unique_ptr<Provider> provider, QDeadlineTimer deadline)
        : Provider(song)
        , provider_(std::move(provider))
        , deadline_(deadline)
    {
        setSourceName(provider_->sourceName());
    }
    std::optional<Candidate> parse() override
    {
        const HttpDeadline deadline(deadline_);
        ProviderAnswer answer = provider_->answer();
        setOutcomeReason(answer.reason);
        return answer.candidate;
    }

private:
    std::unique_ptr<Provider> provider_;
    QDeadlineTimer deadline_;
};

} // namespace

QList<ProviderFactory> ProviderLists::withDeadline(const QList<ProviderFactory>& providers)
{
    const QDeadlineTimer deadline(Settings::deadlineMs());
    QList<ProviderFactory> bounded;
    for (const ProviderFactory& make : providers) {
        bounded.append([make, deadline](const std::shared_ptr<Song>& song) -> std::unique_ptr<Provider> {
            return std::make_unique<DeadlineProvider>(song, make(song), deadline);
        });
    }
    return bounded;
}

QList<ProviderFactory> ProviderLists::lyricsProviders()
{
    return {
        namedProvider<AlsongProvider>(u"Alsong"_s),       namedProvider<GomProvider>(u"Gom"_s),
        namedProvider<NaverProvider>(u"Naver"_s),         namedProvider<GasazipProvider>(u"Gasazip"_s),
        namedProvider<LyricWikiProvider>(u"LyricWiki"_s), namedProvider<UtamapProvider>(u"Utamap"_s),
        namedProvider<LrclibProvider>(u"LRCLIB"_s),
    };
}

QList<ProviderFactory> ProviderLists::artworkProviders()
{
    QList<ProviderFactory> providers{
        namedProvider<BugsProvider>(u"Bugs"_s),
        namedProvider<CoverholicProvider>(u"Coverholic"_s),
    };
    // The ManiaDB interface answers only with an API key of one's own, so it joins when one is set.
    if (!Settings::key(u"maniadb"_s).isEmpty())
        providers.append(namedProvider<ManiaDbProvider>(u"ManiaDB"_s));
    return providers;
}
