#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "providers/RequestMemo.h"
#include "search/Provider.h"

// Plain lyrics of Japanese songs from the Utamap site. Its search (by title, then by artist)
// speaks Shift_JIS; each listed song is judged by the validation, and the lyrics of the first
// accepted one are fetched. In the artist search every listed artist is first replaced by its
// official name from the Naver artist search.
class UtamapProvider : public Provider {
public:
    using Provider::Provider;

    std::optional<Candidate> parse() override;

    // One listed song of a search page: title with "~" spaced out, entities not yet replaced.
    struct Hit {
        QString utamapID;
        QString name;
        QString artist;
    };

    // The pieces below are pure and cut the site's pages by their markers.

    // True when the page says that the search found nothing ("全 0 件").
    static bool hasNoHits(const QString& page);
    // True when the page holds hit rows at all.
    static bool hasHitRows(const QString& page);
    // Every usable hit row of a page, in page order; rows with a missing part are passed over.
    static QList<Hit> hitRows(const QString& page);
    // The lyrics text of the lyrics answer.
    static QString lyricsFromAnswer(const QString& answer);
    // The search address for a field ("title" or "artist") and a word, percent-encoded in
    // Shift_JIS; none when the word has characters that Shift_JIS cannot encode.
    static std::optional<QByteArray> searchUrl(const QString& base, const QString& field, const QString& word);
    static QByteArray lyricsUrl(const QString& base, const QString& utamapID);

private:
    // The decoded page of a search address, retried once after a failed request (the retry read
    // as EUC-JP); none when the search has to be given up.
    static std::optional<QString> searchPage(const QByteArray& url);
    // The record of the first row of a page that the validation accepts.
    std::optional<Candidate> firstAcceptedRow(const QString& page, bool officialArtists);
    // The accepted record with its lyrics, or none.
    static std::optional<Candidate> withLyrics(Candidate record);

    RequestMemo requests_;
};
