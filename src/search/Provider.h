#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/Candidate.h"
#include "search/ProviderAnswer.h"
#include "search/SongQuery.h"

class Song;
class Track;

// A provider: asks one outside service for one candidate for the song of its query. A provider
// is made for one search and then dropped.
//
// When parse gives none, the provider may say why in a few words of English: answer() hands
// the reason back with the outcome, and the search reports it and writes it to the system log.
class Provider {
public:
    explicit Provider(SongQuery query);
    // The query of the song's fields as they are now; a null song gives a query of none.
    explicit Provider(const std::shared_ptr<Song>& song);
    virtual ~Provider();
    Q_DISABLE_COPY_MOVE(Provider)

    // Runs parse and gives its candidate or, without one (or with an empty one), why: what the
    // provider recorded itself, else the last reason the shared request helpers noted during it.
    ProviderAnswer answer();
    // The base gives none; every provider overrides it.
    virtual std::optional<Candidate> parse();

    // The song asked about.
    const SongQuery& query() const { return query_; }
    std::optional<QString> name() const { return query_.name; }
    std::optional<QString> album() const { return query_.album; }
    std::optional<QString> artist() const { return query_.artist; }
    std::optional<QString> albumArtist() const { return query_.albumArtist; }
    std::optional<QUrl> location() const { return query_.location; }
    std::shared_ptr<Track> track() const { return query_.track; }

    // The name of the source shown with its candidates ("Alsong", "Naver", ...); empty when
    // the provider was made without one.
    QString sourceName() const { return sourceName_; }
    void setSourceName(QString name) { sourceName_ = std::move(name); }

    // For the request helpers shared by the providers, which do not know the provider they work
    // for: notes a reason for the provider whose answer() runs on the calling thread (the last
    // note wins). Nothing happens outside answer().
    static void noteOutcomeReason(const QString& reason);

    // SongMatch::accuracy for a candidate the provider found. A rejected one becomes the
    // outcome reason ("rejected by validation: «Title» by «Artist», accuracy 61, 70 needed"),
    // unless a candidate rejected earlier in this parse came closer; an accepted one clears it,
    // so that a failure after the acceptance is what the reason tells.
    int judgeCandidate(Candidate& record);
    // True for a reason that judgeCandidate gave: a candidate was found and judged another song.
    static bool isRejection(const QString& reason);

protected:
    // The reason of this parse, for a provider that knows better than its helpers.
    void setOutcomeReason(QString reason);

private:
    SongQuery query_;
    std::optional<int> closestRejected_;
    QString sourceName_;
    QString ownReason_;
    QString notedReason_;
};
