/*
 * Runs one side's candidate search and decides what its reports change in the look shown. Reports
 * are posted to the main thread, where reported() drops those of an abandoned search by their
 * generation and arrive() drops those for a song that is no longer current. What remains either
 * switches the look through present(), extends the entries already shown, or marks that nothing
 * was found. While picked_ is false the preview follows the best candidate; a pick or an edit
 * holds it.
 */
#include "ui/CandidateSide.h"

#include <QCoreApplication>

#include "core/CurrentSong.h"
#include "core/Song.h"
#include "platform/MainThread.h"

using namespace Qt::StringLiterals;

namespace {

// Accuracy is left out, so a candidate is still recognised when its score differs between two
// reports.
bool sameCandidate(const Candidate& a, const Candidate& b)
{
    return a.source == b.source && a.name == b.name && a.artist == b.artist && a.album == b.album;
}

int indexOf(const QList<Candidate>& items, const Candidate& candidate)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (sameCandidate(items.at(i), candidate))
            return int(i);
    }
    return -1;
}

// What an entry shows for a value the candidate does not have (in the panel's translation
// context, where the entries were made before).
QString valueOr(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? *value : QCoreApplication::translate("SearchPanel", "알 수 없음");
}

} // namespace

QString CandidateSide::name() const
{
    return kind_ == Kind::Artwork ? u"album"_s : u"lyrics"_s;
}

QString CandidateSide::entryText(const Candidate& candidate) const
{
    const QString title = kind_ == Kind::Artwork ? valueOr(candidate.album)
                                                 : valueOr(candidate.name) + u" - "_s + valueOr(candidate.artist);
    // A lyrics candidate named "A" with no artist, from source "S" with accuracy 80, reads "A - 알
    // 수 없음  (S, 80)"; a missing accuracy shows as 0. The three values go in with one arg() call,
    // so a "%2" inside a title stays as it is.
    return u"%1  (%2, %3)"_s.arg(title, valueOr(candidate.source), QString::number(candidate.accuracy.value_or(0)));
}

QStringList CandidateSide::entryTexts() const
{
    QStringList texts;
    for (const Candidate& candidate : items_)
        texts.append(entryText(candidate));
    return texts;
}

CandidateSide::CandidateSide(Kind kind, QObject* parent)
    : QObject(parent)
    , kind_(kind)
{
}

CandidateSide::~CandidateSide() = default;

void CandidateSide::search(const std::shared_ptr<Song>& song, std::optional<QList<ProviderFactory>> providers)
{
    abandon();
    // Taken after abandon() has raised the counter, so it belongs to this search alone.
    const quint64 generation = generation_;
    setSearching(true);
    const auto report = [self = QPointer<CandidateSide>(this), song, generation](const QList<Candidate>& ranked,
                                                                                 bool ended) {
        // The QPointer is tested only when the posted call runs on the main thread, so a side
        // destroyed in the meantime is noticed there.
        MainThread::post([self, song, generation, ranked, ended] {
            if (self)
                self->reported(generation, song, ranked, ended);
        });
    };
    CandidateSearch::Listener listener;
    // Each candidate goes onto the panel as its provider ends.
    listener.found = [report](const Candidate&, const QList<Candidate>& ranked) { report(ranked, false); };
    // Holds the counter by shared pointer because an abandoned search may finish after the side is
    // gone. It counts down after the last report is posted, so at zero no report is still to be
    // posted.
    listener.finished = [report, unfinished = unfinished_](const QList<Candidate>& ranked) {
        report(ranked, true);
        --*unfinished;
    };
    // Counted before the start, so that a search ending at once cannot take the number below zero.
    ++*unfinished_;
    search_ = providers ? std::make_unique<CandidateSearch>(song, kind_, *providers, std::move(listener))
                        : std::make_unique<CandidateSearch>(song, kind_, std::move(listener));
    search_->start();
}

void CandidateSide::abandon()
{
    // Resetting search_ does not recall reports already posted; the new number does. A report
    // posted under generation 4 finds 5 here and is dropped.
    ++generation_;
    search_.reset();
    setSearching(false);
}

void CandidateSide::reported(quint64 generation, const std::shared_ptr<Song>& song, const QList<Candidate>& items,
                             bool ended)
{
    if (generation != generation_)
        return;
    // Cleared before arrive(), so whoever handles its signals already sees searching() as false.
    if (ended) {
        search_.reset();
        setSearching(false);
    }
    arrive(song, items, ended);
}

void CandidateSide::setSearching(bool searching)
{
    // Signals only real changes, so each count in is matched by at most one count out, even when
    // abandon() is called with nothing running.
    if (counted_ == searching)
        return;
    counted_ = searching;
    emit searchingChanged(searching);
}

void CandidateSide::present(const std::shared_ptr<Song>& song, bool candidates, const QList<Candidate>& items)
{
    // All fields are set before the signal, since the view reads them back through the accessors.
    // The first item becomes current, and an earlier pick no longer counts.
    song_ = song;
    candidates_ = candidates;
    foundNothing_ = false;
    items_ = candidates ? items : QList<Candidate>();
    currentIndex_ = items_.isEmpty() ? -1 : 0;
    picked_ = false;
    emit presented();
}

void CandidateSide::arrive(const std::shared_ptr<Song>& song, const QList<Candidate>& items, bool ended)
{
    // An outcome belongs to the song it was searched for: after a track change it is dropped.
    if (!song || song != CurrentSong::instance().song())
        return;
    const bool showingThese = song_ == song && candidates_;
    // An empty report before the end only means that nothing has come yet. At the end the stored
    // look is presented unless this song's is already up, and foundNothing_ is set afterwards
    // because present() clears it.
    if (items.isEmpty()) {
        if (!ended)
            return;
        if (!(song_ == song && !candidates_))
            present(song, false, {});
        foundNothing_ = true;
        emit nothingFound();
        return;
    }
    if (!showingThese) {
        present(song, true, items);
        return;
    }

    // More candidates for what is shown: the entries grow and re-rank. The preview follows the
    // best one until the user has picked an entry.
    const std::optional<Candidate> before = currentIndex_ >= 0 && currentIndex_ < items_.size()
        ? std::optional<Candidate>(items_.at(currentIndex_))
        : std::nullopt;
    // With B picked in [A, B], the arrival [C, A, B] moves the index to 2 and leaves the preview
    // alone. Without a pick the index is 0 and the preview moves to C. A picked entry that is gone
    // gives -1, raised to 0.
    items_ = items;
    currentIndex_ = before && picked_ ? std::max(indexOf(items_, *before), 0) : 0;
    // An unchanged best candidate sends no signal, so the preview is not set again for nothing.
    if (!picked_ && before && !sameCandidate(*before, items_.first()))
        emit previewChanged(items_.first(), false);
    emit entriesChanged();
}

bool CandidateSide::pick(int index)
{
    // An index that names no candidate of the current song (the song changed) changes nothing.
    if (index < 0 || index >= items_.size() || song_ != CurrentSong::instance().song())
        return false;
    picked_ = true;
    currentIndex_ = index;
    emit previewChanged(items_.at(index), true);
    return true;
}
