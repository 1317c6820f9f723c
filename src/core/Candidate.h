#pragma once

// The result record: one candidate found by one provider. A small value type with no
// dependencies beyond Qt Core/Gui value classes, so that the song record can hold lists of it.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "core/LyricWord.h"

struct Candidate {
    std::optional<QString> name;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> lyricsString;
    std::optional<QList<float>> sync;
    std::optional<QStringList> lyricsArray;
    // Beside "lyricsArray", entry for entry, where timed lines have any: each line's words with
    // their times (enhanced LRC; empty for a line without them) and each line's translation
    // (empty for none). Not keys of their own: they travel with "lyricsArray".
    std::optional<QList<QList<LyricWord>>> words;
    std::optional<QStringList> translations;
    // The language the lyrics say they are in (an LRC "[la:]" header), as written.
    std::optional<QString> language;
    std::optional<QImage> artwork;
    // The cover exactly as fetched (a complete JPEG), so that saving it loses nothing. Not a key
    // of its own: it travels with "artwork", which empty() looks at.
    std::optional<QByteArray> artworkBytes;
    std::optional<int> accuracy;
    // The track has no words: the database says it is an instrumental. Such a record holds no
    // lyrics, and ends a lookup of timed lyrics as an answer.
    std::optional<bool> instrumental;
    // The provider's own id of what it found (Gasazip's lyrics page number, Utamap's song id,
    // Bugs' album number, Coverholic's image link, ManiaDB's album id): the key "gasazipID",
    // "utamapID", "bugsID", "coverholicID" or "maniaDBID" of the provider that made the record.
    std::optional<QString> sourceId;
    // Which provider found the candidate ("Alsong", "Naver", ...). Set by the search for display;
    // not one of the record's keys, so empty() does not look at it.
    std::optional<QString> source;

    // True when the record holds no key at all.
    bool empty() const
    {
        return !name && !artist && !album && !lyricsString && !sync && !lyricsArray && !artwork && !accuracy
            && !instrumental && !sourceId;
    }
};

// A candidate list owned by a song record and shared with its providers. Appends from several
// workers are serialised; readers get a copy.
class CandidateList {
public:
    CandidateList() = default;
    Q_DISABLE_COPY_MOVE(CandidateList)

    // order: the place of the record's provider in its search's list, which ranks records of
    // equal accuracy.
    void append(const Candidate& record, int order = 0)
    {
        std::lock_guard lock(mutex_);
        items_.append({record, order});
    }
    QList<Candidate> items() const
    {
        std::lock_guard lock(mutex_);
        QList<Candidate> records;
        records.reserve(items_.size());
        for (const Item& item : items_)
            records.append(item.record);
        return records;
    }
    qsizetype count() const
    {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    bool isEmpty() const { return count() == 0; }
    // Forgets every record (their pictures with them): the next search asks the providers again.
    void clear()
    {
        std::lock_guard lock(mutex_);
        items_.clear();
        items_.squeeze();
    }
    // Highest "accuracy" first (a record without one counts as 0); equal accuracies by order,
    // then as they were appended.
    void sortByAccuracy()
    {
        std::lock_guard lock(mutex_);
        std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            const int accuracyA = a.record.accuracy.value_or(0);
            const int accuracyB = b.record.accuracy.value_or(0);
            return accuracyA != accuracyB ? accuracyA > accuracyB : a.order < b.order;
        });
    }

private:
    struct Item {
        Candidate record;
        int order;
    };

    mutable std::mutex mutex_;
    QList<Item> items_;
};

using CandidateListPtr = std::shared_ptr<CandidateList>;
