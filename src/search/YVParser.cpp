#include "search/YVParser.h"

YVParser::YVParser(const std::shared_ptr<YVSong>& song)
{
    if (song)
        takeOverFieldsOf(*song);
}

YVParser::~YVParser() = default;

std::optional<YVResult> YVParser::parse()
{
    return std::nullopt;
}
