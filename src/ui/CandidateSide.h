#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

#include "core/Candidate.h"
#include "providers/CandidateSearch.h"

class Song;

// One side of the search panel, lyrics or artwork, without its widgets: for which song it shows
// what (the song's stored look, or its candidates in the order of the pop-up), which entry the
// preview shows, whether the user has picked or edited so that arrivals no longer move the
// preview, and the side's CandidateSearch. The panel's view shows what the signals say; the
// rules live here, so that they are tested without widgets or a player.
//
// Main thread only: the search's reports are posted to it. An arrival for a song other than the
// current one (CurrentSong) is dropped, as is every report of a search given up on.
class CandidateSide : public QObject {
    Q_OBJECT
public:
    using Kind = CandidateSearch::Kind;

    explicit CandidateSide(Kind kind, QObject* parent = nullptr);
    ~CandidateSide() override;
    Q_DISABLE_COPY_MOVE(CandidateSide)

    Kind kind() const { return kind_; }
    // How the panel's signals name the side: "album" or "lyrics".
    QString name() const;
    // The entry of a candidate in the side's pop-up: the title (the album, or the song and its
    // artist), then where it comes from and how well it matched; "알 수 없음" for what it lacks.
    QString entryText(const Candidate& candidate) const;
    // The entries of items() in their order.
    QStringList entryTexts() const;
    // The song whose look is shown (null before the first).
    const std::shared_ptr<Song>& song() const { return song_; }
    // The candidates look (true) or the stored look (false).
    bool candidates() const { return candidates_; }
    // The stored look after the side's search for its song ended without a single candidate.
    bool foundNothing() const { return foundNothing_; }
    const QList<Candidate>& items() const { return items_; }
    // The entry the preview shows (-1: none).
    int currentIndex() const { return currentIndex_; }
    bool picked() const { return picked_; }
    // Whether a search of the side runs for the panel now (the spinner counts it).
    bool searching() const { return counted_; }
    // The side's searches whose providers have not all ended, those given up on included.
    int searchesRunning() const { return unfinished_->load(); }

    // Starts the side's search for the song, giving up the one that runs. Without `providers`
    // the kind's lists are asked.
    void search(const std::shared_ptr<Song>& song, std::optional<QList<ProviderFactory>> providers = std::nullopt);
    // Gives up the running search: it runs on to its end (its candidates still go into its song's
    // record), but what it reports no longer arrives here.
    void abandon();
    // Shows the song's stored look, or the candidates look with these candidates.
    void present(const std::shared_ptr<Song>& song, bool candidates, const QList<Candidate>& items);
    // A search's ranked candidates so far for the song; ended with its last report.
    void arrive(const std::shared_ptr<Song>& song, const QList<Candidate>& items, bool ended);
    // The user picks an entry of the pop-up; false (and nothing changes) when it names no
    // candidate of the current song.
    bool pick(int index);
    // The user changed the preview (an edit): later arrivals no longer replace it.
    void keepPreview() { picked_ = true; }

signals:
    // The whole look changed (present): the view shows song(), candidates() and items().
    void presented();
    // The entries grew or were re-ranked for the same look; currentIndex() is the one to select.
    void entriesChanged();
    // The preview moves to this candidate (the best one after an arrival, or a pick).
    void previewChanged(const Candidate& candidate, bool picked);
    // The side's search counts in (true) or out (false) of what is in progress.
    void searchingChanged(bool searching);
    // The search for the shown song ended with no candidate: foundNothing() turned true.
    void nothingFound();

private:
    void reported(quint64 generation, const std::shared_ptr<Song>& song, const QList<Candidate>& items, bool ended);
    void setSearching(bool searching);

    Kind kind_;
    std::shared_ptr<Song> song_;
    bool candidates_ = false;
    bool foundNothing_ = false;
    QList<Candidate> items_;
    int currentIndex_ = -1;
    bool picked_ = false;
    std::unique_ptr<CandidateSearch> search_;
    // Reports carry the generation of their search; only the current one's arrive.
    quint64 generation_ = 0;
    bool counted_ = false;
    std::shared_ptr<std::atomic<int>> unfinished_ = std::make_shared<std::atomic<int>>(0);
};
