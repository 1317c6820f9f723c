#include "search/Provider.h"

#include <QCoreApplication>
#include <algorithm>

#include "search/SongMatch.h"

using namespace Qt::StringLiterals;

namespace {

// The provider whose answer() runs on this thread, for noteOutcomeReason.
thread_local Provider* parsing = nullptr;

// What a reason that judgeCandidate gave starts with, in the language in use.
QString rejectedPrefix()
{
    return QCoreApplication::translate("Provider", "검증에서 거부됨");
}

} // namespace

Provider::Provider(SongQuery query)
    : query_(std::move(query))
{
}

Provider::Provider(const std::shared_ptr<Song>& song)
    : query_(song ? SongQuery(*song) : SongQuery())
{
}

Provider::~Provider() = default;

std::optional<Candidate> Provider::parse()
{
    return std::nullopt;
}

void Provider::setOutcomeReason(QString reason)
{
    ownReason_ = std::move(reason);
}

void Provider::noteOutcomeReason(const QString& reason)
{
    if (parsing)
        parsing->notedReason_ = reason;
}

ProviderAnswer Provider::answer()
{
    ownReason_.clear();
    notedReason_.clear();
    closestRejected_.reset();
    Provider* const outer = parsing;
    parsing = this;
    struct Restore {
        Provider* outer;
        ~Restore() { parsing = outer; }
    } restore{outer};
    ProviderAnswer answer{parse(), {}};
    if (!answer.candidate || answer.candidate->empty())
        answer.reason = ownReason_.isEmpty() ? notedReason_ : ownReason_;
    return answer;
}

int Provider::judgeCandidate(Candidate& record)
{
    const int accuracy = SongMatch::accuracy(query_, record);
    if (accuracy != 0) {
        // What goes wrong after an acceptance (a cover that does not load) is the news now.
        ownReason_.clear();
        closestRejected_.reset();
        return accuracy;
    }
    // The accuracy the closer of the two passes reached, which the validation does not keep.
    const std::optional<SongMatch::Scores> scores = SongMatch::validationScores(query_, record);
    const int reached = scores ? std::max(SongMatch::accuracyForScore(scores->pass1),
                                          SongMatch::accuracyForScore(scores->pass2.value_or(scores->pass1)))
                               : 0;
    if (closestRejected_ && *closestRejected_ >= reached)
        return 0;
    closestRejected_ = reached;
    const QString title = record.name.value_or(record.album.value_or(QString()));
    setOutcomeReason(
        rejectedPrefix() + u": "_s
        + QCoreApplication::translate("Provider", "\u00ab%1\u00bb, 아티스트 \u00ab%2\u00bb, 정확도 %3, %4 필요")
              .arg(title.left(60), record.artist.value_or(QString()).left(60), QString::number(reached),
                   QString::number(SongMatch::acceptedAccuracy)));
    return 0;
}

bool Provider::isRejection(const QString& reason)
{
    return reason.startsWith(rejectedPrefix());
}
