#pragma once

#include <memory>
#include <optional>

#include "core/YVSong.h"
#include "core/YVResult.h"

// A provider: a song record carrying the fields of the song it searches for (shared, not
// copied, candidate lists included), whose parse asks one outside service for one candidate.
// A provider is made for one parse and then dropped.
class YVParser : public YVSong {
public:
    // initWithYVSong: a null song gives a provider whose fields are all none.
    explicit YVParser(const std::shared_ptr<YVSong>& song);
    ~YVParser() override;

    // The base gives none; every provider overrides it.
    virtual std::optional<YVResult> parse();
};
