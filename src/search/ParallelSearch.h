#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "search/Provider.h"

class Song;

// Makes one provider for a song; a search holds one factory per provider, in its fixed order.
using ProviderFactory = std::function<std::unique_ptr<Provider>(const std::shared_ptr<Song>&)>;

// A provider whose answers carry the name of their source, for the lists shown to the user.
template <class ProviderType>
class NamedProvider : public ProviderType {
public:
    NamedProvider(const std::shared_ptr<Song>& song, QString source)
        : ProviderType(song)
    {
        this->setSourceName(std::move(source));
    }
    std::optional<Candidate> parse() override
    {
        std::optional<Candidate> result = ProviderType::parse();
        if (result && !result->empty())
            result->source = this->sourceName();
        return result;
    }
};

template <class ProviderType>
ProviderFactory namedProvider(const QString& source)
{
    return [source](const std::shared_ptr<Song>& song) -> std::unique_ptr<Provider> {
        return std::make_unique<NamedProvider<ProviderType>>(song, source);
    };
}

// The blocking parallel search shared by the lyrics and the artwork search, over a SearchJob:
// appends each candidate to the list as its provider ends, waits for the last provider (waking
// as soon as it ends, giving up when the caller's cancel flag is set), then sorts the list best
// first, equal accuracies in the order of the provider list.
class ParallelSearch {
public:
    static constexpr int maxConcurrent = 5;

    // True when the list holds at least one candidate afterwards. A list that already holds
    // candidates is left as it is and no provider is asked. A null list (a record made with the
    // plain constructor) still runs every provider, keeps nothing and gives false.
    static bool search(const std::shared_ptr<Song>& song, const CandidateListPtr& list,
                       const QList<ProviderFactory>& providers);

    // A shared owner of the song for the providers' tasks, which may outlive a cancelled search:
    // the song itself when a shared_ptr owns it, else a new record with a copy of its fields
    // (without candidate lists, which providers never touch).
    static std::shared_ptr<Song> sharedSong(Song& song);
};
