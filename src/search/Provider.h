#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/Song.h"
#include "core/Candidate.h"

// A provider: a song record carrying the fields of the song it searches for (shared, not
// copied, candidate lists included), whose parse asks one outside service for one candidate.
// A provider is made for one parse and then dropped.
//
// When parse gives none, the provider may say why in a few words of English
// (outcomeReason): the search reports it and writes it to the system log. A reason never holds a
// secret: no key, no token, no address with its query.
class Provider : public Song {
public:
    // A null song gives a provider whose fields are all none.
    explicit Provider(const std::shared_ptr<Song>& song);
    ~Provider() override;

    // The base gives none; every provider overrides it.
    virtual std::optional<Candidate> parse();

    // The name of the source shown with its candidates ("Alsong", "Naver", ...); empty when
    // the provider was made without one.
    QString sourceName() const { return sourceName_; }
    void setSourceName(QString name) { sourceName_ = std::move(name); }

    // Why the last parse gave none: what the provider recorded itself, else the last reason the
    // shared request helpers noted on this thread during it, else empty.
    QString outcomeReason() const;
    void setOutcomeReason(QString reason);

    // For the request helpers shared by the providers, which do not know the provider they work
    // for: notes a reason for the provider whose parse runs on the calling thread (the last note
    // wins). Nothing happens outside a parse run by runParse.
    static void noteOutcomeReason(const QString& reason);
    // Runs parse with the notes of the calling thread collected for this provider.
    std::optional<Candidate> runParse();

    // checkValidationOfSearchResult for a candidate the provider found. A rejected one becomes
    // the outcome reason ("rejected by validation: «Title» by «Artist», accuracy 61, 70
    // needed"), unless a candidate rejected earlier in this parse came closer; an accepted one
    // clears it, so that a failure after the acceptance is what the reason tells.
    int judgeCandidate(Candidate& record);
    // True for a reason that judgeCandidate gave: a candidate was found and judged another song.
    static bool isRejection(const QString& reason);

private:
    std::optional<int> closestRejected_;
    QString sourceName_;
    QString ownReason_;
    QString notedReason_;
};
