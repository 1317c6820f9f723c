/*
 * Adds two GET handlers to a server that the caller owns and answers them from an in-memory list
 * of records. The records are kept as the JSON objects that go out in the answers, and names are
 * case-folded at each comparison, so clients get the spelling given to add(). Tests add records
 * from their thread while the handlers read on the server's, hence the mutex. The handlers hold a
 * pointer to this object, so it must live as long as the server can still receive requests.
 */
#pragma once

// A stand-in of the open lyrics database on a fake server that answers as its documentation
// says: /api/get by the exact names (after trimming and case) and a duration within 2 s, the
// first such record; /api/search by title and artist or by words ("q"), every record that has
// them; both over the records added here.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "support/FakeHttpServer.h"

class FakeLrclibDatabase {
public:
    explicit FakeLrclibDatabase(FakeHttpServer& server)
    {
        server.onRequest("GET", "/api/get", [this](const FakeHttpRequest& request) { return get(request); });
        server.onRequest("GET", "/api/search", [this](const FakeHttpRequest& request) { return search(request); });
    }
    void add(const QString& title, const QString& artist, const QString& album, double duration, const QString& synced,
             bool instrumental = false)
    {
        std::lock_guard lock(mutex_);
        // Ids count up from 1 in the order of adding.
        QJsonObject record{{QStringLiteral("id"), records_.size() + 1}, {QStringLiteral("trackName"), title},
                           {QStringLiteral("artistName"), artist},      {QStringLiteral("albumName"), album},
                           {QStringLiteral("duration"), duration},      {QStringLiteral("instrumental"), instrumental}};
        // An instrumental record carries null for both kinds of lyrics, and the synced argument is
        // then ignored.
        record.insert(QStringLiteral("syncedLyrics"), instrumental ? QJsonValue() : QJsonValue(synced));
        record.insert(QStringLiteral("plainLyrics"),
                      instrumental ? QJsonValue() : QJsonValue(QStringLiteral("plain of ") + title));
        records_.append(record);
    }

private:
    // A missing key gives an empty string. QUrlQuery leaves "+" as it is, so a space has to arrive
    // as %20.
    static QString value(const QUrlQuery& query, const QString& key)
    {
        return query.queryItemValue(key, QUrl::FullyDecoded).trimmed().toCaseFolded();
    }
    // The first match in the order of adding wins; the album takes no part. A record of 200 s is
    // found for durations from 198 to 202 but not for 203. A missing or unreadable duration counts
    // as 0.
    FakeHttpAnswer get(const FakeHttpRequest& request) const
    {
        const QUrlQuery query(QString::fromLatin1(request.query));
        std::lock_guard lock(mutex_);
        for (const QJsonObject& record : records_) {
            if (record.value(QStringLiteral("trackName")).toString().toCaseFolded()
                    == value(query, QStringLiteral("track_name"))
                && record.value(QStringLiteral("artistName")).toString().toCaseFolded()
                    == value(query, QStringLiteral("artist_name"))
                && std::abs(record.value(QStringLiteral("duration")).toDouble()
                            - value(query, QStringLiteral("duration")).toDouble())
                    <= 2)
                return jsonAnswer(record);
        }
        return jsonAnswer(
            QJsonObject{{QStringLiteral("code"), 404}, {QStringLiteral("name"), QStringLiteral("TrackNotFound")}}, 404);
    }
    FakeHttpAnswer search(const FakeHttpRequest& request) const
    {
        const QUrlQuery query(QString::fromLatin1(request.query));
        const QString name = value(query, QStringLiteral("track_name"));
        const QString artistName = value(query, QStringLiteral("artist_name"));
        const QStringList words = value(query, QStringLiteral("q")).split(u' ', Qt::SkipEmptyParts);
        QJsonArray hits;
        std::lock_guard lock(mutex_);
        for (const QJsonObject& record : records_) {
            const QString title = record.value(QStringLiteral("trackName")).toString().toCaseFolded();
            const QString artist = record.value(QStringLiteral("artistName")).toString().toCaseFolded();
            // An empty artist is contained in every string, so a title alone is enough, while an
            // artist alone finds nothing this way.
            const bool byNames = !name.isEmpty() && title.contains(name) && artist.contains(artistName);
            // The words may be spread over both fields: "owls red" finds "Red River" by "The
            // Owls". The emptiness check matters because all_of is true for an empty list, which
            // would make each record a hit.
            const bool byWords = !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& w) {
                return title.contains(w) || artist.contains(w);
            });
            if (byNames || byWords)
                hits.append(record);
        }
        // No hits give an empty array with status 200, unlike the 404 of get().
        return jsonAnswer(QJsonDocument(hits).toJson(QJsonDocument::Compact));
    }

    mutable std::mutex mutex_;
    QList<QJsonObject> records_;
};
