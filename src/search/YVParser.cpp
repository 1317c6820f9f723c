/*
 * Base of the providers: it takes over the song's fields and keeps the reason for a parse's
 * outcome. runParse registers the provider for its thread, so noteOutcomeReason can reach it
 * without a pointer. A reason set through setOutcomeReason wins over a noted one.
 */
#include "search/YVParser.h"

namespace {

// The provider whose parse runs on this thread under runParse, for noteOutcomeReason.
thread_local YVParser* parsing = nullptr;

} // namespace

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

QString YVParser::outcomeReason() const
{
    return ownReason_.isEmpty() ? notedReason_ : ownReason_;
}

void YVParser::setOutcomeReason(QString reason)
{
    ownReason_ = std::move(reason);
}

void YVParser::noteOutcomeReason(const QString& reason)
{
    if (parsing)
        parsing->notedReason_ = reason;
}

std::optional<YVResult> YVParser::runParse()
{
    ownReason_.clear();
    notedReason_.clear();
    YVParser* const outer = parsing;
    parsing = this;
    // The destructor also runs when parse throws, and putting back outer keeps nested runs on one
    // thread apart.
    struct Restore {
        YVParser* outer;
        ~Restore() { parsing = outer; }
    } restore { outer };
    return parse();
}
