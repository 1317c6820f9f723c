#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Finding the right record of the open lyrics database for a track whose tags are not exactly
// the database's. The database matches names exactly (after trimming and case) and lengths
// within two seconds, while listeners' tags carry version notes ("(Remastered 2011)",
// "- Radio Edit", "[Live]"), featured artists, romanized names in brackets, full-width or curly
// characters and doubled spaces. So the lookup asks with cleaned forms of the tags as well, and
// chooses among every record it got by length first, then by the names after the same cleaning.
//
// Wrong lyrics are worse than none: a record is taken only when its length and its names both
// agree with the track, and a version note that changes the recording (live, remix, radio edit,
// acoustic, instrumental, ...) must be the same on both sides, so that a live file never gets
// the studio record. Cleaning never makes a band's name into another band's: an artist credit is
// split ("A & B" asked as "A") only for asking, and a record of "A" is taken for "A & B" only when
// the album agrees too.
namespace LrclibMatch {

// One record as the database gives it (an answer of /api/get, or an entry of /api/search).
struct Record {
    qint64 id = 0;
    QString trackName;
    QString artistName;
    QString albumName;
    std::optional<double> duration;
    bool instrumental = false;
    QString plainLyrics;
    QString syncedLyrics;
};

// The track as its tags have it.
struct Tags {
    QString title;
    QString artist;
    std::optional<QString> album;
    std::optional<double> duration;
};

// How far, in seconds, a record's length may be from the track's (the database's own rule).
inline constexpr double durationTolerance = 2.0;
// The most entries of one search answer that are looked at.
inline constexpr int maxSearchEntries = 50;

// The record of one /api/get answer; none for anything that is not an object with a track
// name and an artist name.
std::optional<Record> readRecord(const QByteArray& body);
// The records of one /api/search answer (a JSON array), at most maxSearchEntries.
QList<Record> readSearchAnswer(const QByteArray& body);

// The form in which names are compared: compatibility-normalised (full-width letters and
// brackets become the ordinary ones), curly quotes and apostrophes straight, case folded,
// white space collapsed and trimmed.
QString fold(const QString& text);
// fold without accents: "Beyoncé" and "Beyonce" compare equal.
QString foldAccents(const QString& text);

// The title without the notes that do not change the recording and without a leading
// "Artist - " that repeats the artist; in the ordinary (not folded) characters.
QString cleanTitle(const QString& title, const QString& artist = QString());
// The notes of the title that name another recording of the song ("live", "remix",
// "radio edit", "acoustic", ...), sorted, each once.
QStringList versionKinds(const QString& title);

// The titles to ask for, the tag as it is first, then the cleaned forms; each once.
QStringList titleQueries(const QString& title, const QString& artist);
// The artist names to ask for: the tag as it is, then without featured artists, then the name
// outside and inside a bracket ("아이유 (IU)"), then the first of several credits ("A & B").
QStringList artistQueries(const QString& artist);

// Whether the record is this track: its length within the tolerance (when both are known) and
// its names after the cleaning. Nothing else is checked; choose ranks those that are.
bool matches(const Record& record, const Tags& tags);
// The records that are this track, best first: the closest in length first, then the ones whose
// names agree without the cleaning, then those with timed lyrics; a record the database gave
// twice (the same id) once.
QList<Record> ranked(const QList<Record>& records, const Tags& tags);
// The first of ranked; none when no record matches.
std::optional<Record> choose(const QList<Record>& records, const Tags& tags);

} // namespace LrclibMatch
