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
template <class ProviderType> class NamedProvider : public ProviderType {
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

template <class ProviderType> ProviderFactory namedProvider(const QString& source)
{
    return [source](const std::shared_ptr<Song>& song) -> std::unique_ptr<Provider> {
        return std::make_unique<NamedProvider<ProviderType>>(song, source);
    };
}
