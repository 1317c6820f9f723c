#include "search/YVParser.h"

#include <atomic>

namespace {
std::atomic<int> timeoutMs{20000};
}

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

int YVParser::requestTimeoutMs()
{
    return timeoutMs.load();
}

void YVParser::setRequestTimeoutMs(int milliseconds)
{
    timeoutMs.store(milliseconds);
}
