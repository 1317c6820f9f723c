/*
 * Turns JSON answers into records and decides which of them belong to a track, with functions that
 * share no changing state. A body goes through readRecord or readSearchAnswer into recordOf;
 * ranked then filters with matches and sorts what is left, and choose takes the first. Names on
 * both sides go through the same cleaning: plain evens out the characters, splitTitle takes the
 * version notes off, and foldAccents gives the form that is compared. The query builders reuse
 * these cleaners but keep letter case, and they may ask for more than matches will later accept.
 */
#include "providers/lyrics/LrclibMatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace LrclibMatch {

namespace {

// Fields that are missing or of the wrong type fall back to empty, false or 0; only a blank track
// or artist name rejects the record, since nothing could be compared without them.
std::optional<Record> recordOf(const QJsonObject& object)
{
    Record record;
    // JSON numbers are read as doubles, so ids are exact up to 2^53. A missing id becomes 0, which
    // ranked takes as "no id".
    record.id = qint64(object.value(u"id"_s).toDouble(0));
    record.trackName = object.value(u"trackName"_s).toString();
    record.artistName = object.value(u"artistName"_s).toString();
    record.albumName = object.value(u"albumName"_s).toString();
    const QJsonValue duration = object.value(u"duration"_s);
    // A zero, negative or non-numeric length stays unset, so it counts as unknown instead of as a
    // real length that would fail the tolerance.
    if (duration.isDouble() && std::isfinite(duration.toDouble()) && duration.toDouble() > 0)
        record.duration = duration.toDouble();
    record.instrumental = object.value(u"instrumental"_s).toBool(false);
    record.plainLyrics = object.value(u"plainLyrics"_s).toString();
    record.syncedLyrics = object.value(u"syncedLyrics"_s).toString();
    if (record.trackName.trimmed().isEmpty() || record.artistName.trimmed().isEmpty())
        return std::nullopt;
    return record;
}

// Compatibility form with straight quotes and single spaces, case kept.
QString plain(const QString& text)
{
    // Normalization comes first because the patterns further down look for ordinary brackets and
    // spaces: a full-width "（Live）" has to be "(Live)" before splitTitle can find it.
    QString result = text.normalized(QString::NormalizationForm_KC);
    for (QChar& c : result) {
        switch (c.unicode()) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
        case 0x00B4:
        case 0x0060:
            c = u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033:
            c = u'"';
            break;
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            // With every dash made "-", the search for " - " in splitTitle also finds titles
            // written with an en or em dash.
            c = u'-';
            break;
        default:
            break;
        }
    }
    return result.simplified();
}

// NotANote stays in the title, Cosmetic is dropped without a trace, and Significant is dropped
// from the title but remembered, so that titlesAgree can compare it.
enum class NoteKind { NotANote, Cosmetic, Significant };

struct Note {
    NoteKind kind = NoteKind::NotANote;
    // For a significant note: the kind of recording it names.
    QString recording;
};

// What a bracketed or dash-separated part of a title says, if it is a version note.
Note classify(const QString& part)
{
    // The patterns are written in lower case, so the part has to be case folded before matching.
    const QString text = part.trimmed().toCaseFolded();
    struct Pattern {
        QRegularExpression expression;
        NoteKind kind;
        QString recording;
    };
    // Built once, on the first call. The order matters because the first match wins: "original
    // mix" is cosmetic only because its pattern stands before the remix one, whose ".* mix" would
    // match it too.
    static const QList<Pattern> patterns = [] {
        // Anchored at both ends, so a part counts as a note only as a whole: "live at wembley"
        // matches, "alive" does not.
        const auto re = [](const QString& pattern) { return QRegularExpression(u"^(?:"_s + pattern + u")$"_s); };
        return QList<Pattern>{
            {re(u"original(?: (?:version|mix))?|original mix"_s), NoteKind::Cosmetic, {}},
            {re(u"radio (?:edit|version|mix)|(?:single )?edit"_s), NoteKind::Significant, u"radio edit"_s},
            {re(u"(?:.* )?(?:remix|rmx)(?: .*)?|.* (?:mix|dub)"_s), NoteKind::Significant, u"remix"_s},
            {re(u"live(?: .*)?|.* live|live version|en vivo|ao vivo"_s), NoteKind::Significant, u"live"_s},
            {re(u"acoustic(?: version| ver\\.?| mix)?|unplugged"_s), NoteKind::Significant, u"acoustic"_s},
            {re(u"instrumental(?: version)?|inst\\.?|karaoke(?: version)?|off vocal|mr"_s), NoteKind::Significant,
             u"instrumental"_s},
            {re(u"demo(?: version)?"_s), NoteKind::Significant, u"demo"_s},
            {re(u"extended(?: version| mix| edit)?"_s), NoteKind::Significant, u"extended"_s},
            {re(u"(?:\\d{4} )?(?:digital(?:ly)? )?remaster(?:ed)?(?: \\d{4})?(?: version| edition)?"_s),
             NoteKind::Cosmetic,
             {}},
            {re(u"(?:feat\\.?|ft\\.?|featuring|with) .+"_s), NoteKind::Cosmetic, {}},
            {re(u"explicit(?: version)?|clean(?: version)?|album version|single version|lp version|mono|stereo|"
                "bonus track|(?:deluxe|expanded|anniversary)(?: edition| version)?|(?:from|theme from) .+"_s),
             NoteKind::Cosmetic,
             {}},
        };
    }();
    for (const Pattern& pattern : patterns) {
        if (!pattern.expression.match(text).hasMatch())
            continue;
        // Two remixes of a song are two recordings: the remix keeps its own words.
        if (pattern.recording == u"remix"_s)
            return {pattern.kind, pattern.recording + u": "_s + text.simplified()};
        return {pattern.kind, pattern.recording};
    }
    return {};
}

// The title split into what stays and the notes taken off it.
struct SplitTitle {
    // Keeps its letter case, because it is also sent as a query; callers fold it before comparing.
    QString rest;
    QStringList recordings;
};

// Works in a fixed order: leading artist, bracketed notes, notes after a dash, then an unbracketed
// featured artist. Each step sees the text the one before it left.
SplitTitle splitTitle(const QString& title, const QString& artist)
{
    SplitTitle split;
    QString text = plain(title);
    const QString credit = plain(artist);
    // The 3 is the length of " - ". The size check makes sure that some title is left after the
    // artist is cut off.
    if (!credit.isEmpty() && text.size() > credit.size() + 3 && text.startsWith(credit + u" - "_s, Qt::CaseInsensitive))
        text = text.mid(credit.size() + 3).trimmed();

    // Bracketed notes anywhere, innermost groups only, so nothing is cut across a bracket.
    static const QRegularExpression bracket(u"\\s*[\\(\\[\\{]([^\\(\\)\\[\\]\\{\\}]*)[\\)\\]\\}]"_s);
    QString kept;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = bracket.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const Note note = classify(match.captured(1));
        // A bracket that is no note is skipped without moving from, so the next copy takes it
        // along: "Song (Live) (Part 2)" becomes "Song (Part 2)" with the recording "live".
        if (note.kind == NoteKind::NotANote)
            continue;
        kept += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        if (note.kind == NoteKind::Significant)
            split.recordings.append(note.recording);
    }
    kept += text.mid(from);
    text = kept.simplified();

    // Notes after a dash, last first: "Song - 2015 Remaster", "Song - Live at Wembley".
    for (;;) {
        // "Song - Live - 2015 Remaster" loses the remaster, then "Live", and ends as "Song". The
        // first part that is no note ends the loop, so "Song - Part 2" stays whole.
        const qsizetype dash = text.lastIndexOf(u" - "_s);
        if (dash <= 0)
            break;
        const Note note = classify(text.mid(dash + 3));
        if (note.kind == NoteKind::NotANote)
            break;
        if (note.kind == NoteKind::Significant)
            split.recordings.append(note.recording);
        text = text.left(dash).trimmed();
    }

    // A featured artist written without brackets: "Song feat. Someone".
    static const QRegularExpression featured(u"\\s+(?:feat\\.|ft\\.|featuring)\\s+.+$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = featured.match(text);
    if (match.hasMatch() && match.capturedStart() > 0)
        text = text.left(match.capturedStart());

    split.rest = text.trimmed();
    // A title that is nothing but notes, such as "(Live)", is kept whole, so an empty rest never
    // makes two different titles equal. Its recordings still hold "live".
    if (split.rest.isEmpty())
        split.rest = plain(title);
    // Sorted and without repeats, so that two titles with the same notes in another order give
    // equal lists.
    split.recordings.sort();
    split.recordings.removeDuplicates();
    return split;
}

// The artist without a featured artist: "A feat. B", "A ft. B", "A (feat. B)".
QString withoutFeatured(const QString& artist)
{
    static const QRegularExpression featured(u"\\s*(?:[\\(\\[]\\s*)?(?:\\bfeat\\.?|\\bft\\.|\\bfeaturing)\\s+.*$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const QString text = plain(artist);
    const QRegularExpressionMatch match = featured.match(text);
    // A match at the very start is ignored, as cutting there would leave no artist.
    if (match.hasMatch() && match.capturedStart() > 0)
        return text.left(match.capturedStart()).trimmed();
    return text;
}

// "아이유 (IU)": the name outside the bracket and the one inside.
QStringList bracketNames(const QString& artist)
{
    // The bracket must close the name and have text before it; anything else gives an empty list.
    static const QRegularExpression bracketed(u"^(.+?)\\s*[\\(\\[]([^\\(\\)\\[\\]]+)[\\)\\]]$"_s);
    const QRegularExpressionMatch match = bracketed.match(plain(artist));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).trimmed(), match.captured(2).trimmed()};
}

// The credits of several artists: "A & B", "A, B", "A and B", "A x B", "A / B", "A vs. B".
QStringList credits(const QString& artist)
{
    static const QRegularExpression separator(u"\\s*(?:&|,|\\band\\b|\\bx\\b|×|/|\\bvs\\.?|;)\\s*"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList parts = withoutFeatured(artist).split(separator, Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    // A single name gives an empty list, so callers can take a non-empty result to mean several
    // artists.
    return parts.size() > 1 ? parts : QStringList();
}

// The names under which the database may know the same act: the credit as it is, without a
// featured artist, and the names outside and inside a bracket.
QStringList sameActNames(const QString& artist)
{
    QStringList names{plain(artist), withoutFeatured(artist)};
    names += bracketNames(artist);
    names += bracketNames(withoutFeatured(artist));
    QStringList folded;
    for (const QString& name : names) {
        if (!name.isEmpty())
            folded.append(foldAccents(name));
    }
    folded.removeDuplicates();
    return folded;
}

// False when either list is empty, so a blank artist agrees with nothing.
bool intersects(const QStringList& a, const QStringList& b)
{
    return std::any_of(a.begin(), a.end(), [&](const QString& x) { return b.contains(x); });
}

// A missing or blank album on either side counts as no agreement, because artistsAgree uses this
// as positive proof. Notes are taken off first, so "Album (Deluxe Edition)" agrees with "Album".
bool albumsAgree(const QString& recordAlbum, const std::optional<QString>& album)
{
    if (!album || album->trimmed().isEmpty() || recordAlbum.trimmed().isEmpty())
        return false;
    return foldAccents(splitTitle(recordAlbum, {}).rest) == foldAccents(splitTitle(*album, {}).rest);
}

bool artistsAgree(const Record& record, const Tags& tags)
{
    const QStringList recordNames = sameActNames(record.artistName);
    const QStringList trackNames = sameActNames(tags.artist);
    if (intersects(recordNames, trackNames))
        return true;
    // One of several credits: the same act only when the album says so too.
    QStringList trackCredits;
    for (const QString& credit : credits(tags.artist))
        trackCredits.append(foldAccents(credit));
    QStringList recordCredits;
    for (const QString& credit : credits(record.artistName))
        recordCredits.append(foldAccents(credit));
    // One side's whole name must equal a single credit of the other. Two split credits are never
    // compared with each other, so "A & B" does not match "A & C" through the shared "A".
    const bool creditMatch = intersects(recordNames, trackCredits) || intersects(trackNames, recordCredits);
    return creditMatch && albumsAgree(record.albumName, tags.album);
}

// Both parts must be equal: "Song (Live)" and "Song" share the rest "Song", but ["live"] differs
// from an empty list, so they do not agree.
bool titlesAgree(const Record& record, const Tags& tags)
{
    const SplitTitle recordTitle = splitTitle(record.trackName, record.artistName);
    const SplitTitle trackTitle = splitTitle(tags.title, tags.artist);
    return foldAccents(recordTitle.rest) == foldAccents(trackTitle.rest)
        && recordTitle.recordings == trackTitle.recordings;
}

// None means that a length is unknown, which matches lets pass and ranked places at the edge of
// the tolerance.
std::optional<double> durationGap(const Record& record, const Tags& tags)
{
    if (!record.duration || !tags.duration || !std::isfinite(*tags.duration) || *tags.duration <= 0)
        return std::nullopt;
    return std::abs(*record.duration - *tags.duration);
}

} // namespace

std::optional<Record> readRecord(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return recordOf(document.object());
}

// A malformed answer gives an empty list, the same as a search that found nothing.
QList<Record> readSearchAnswer(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    QList<Record> records;
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return records;
    for (const QJsonValue& entry : document.array()) {
        // Counts the records kept, so entries skipped for a missing name do not use up the limit.
        if (records.size() >= maxSearchEntries)
            break;
        if (const std::optional<Record> record = entry.isObject() ? recordOf(entry.toObject()) : std::nullopt)
            records.append(*record);
    }
    return records;
}

QString fold(const QString& text)
{
    return plain(text).toCaseFolded();
}

QString foldAccents(const QString& text)
{
    const QString decomposed = fold(text).normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Decomposition has split "é" into "e" and a combining mark, and the mark is dropped here.
        // Hangul is split into letters, not marks, so nothing of it is lost and the final
        // composition joins it again.
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result.normalized(QString::NormalizationForm_C);
}

QString cleanTitle(const QString& title, const QString& artist)
{
    return splitTitle(title, artist).rest;
}

QStringList versionKinds(const QString& title)
{
    return splitTitle(title, {}).recordings;
}

// Duplicates go from the back, so the order holds: "Song (Live)" gives "Song (Live)" and then
// "Song".
QStringList titleQueries(const QString& title, const QString& artist)
{
    QStringList queries{title.trimmed(), plain(title), cleanTitle(title, artist)};
    queries.removeAll(QString());
    queries.removeDuplicates();
    return queries;
}

// The order matters to the lookup, which spends its limited requests from the front and takes the
// last name for its search. "A & B feat. C" gives itself, "A & B", then "A".
QStringList artistQueries(const QString& artist)
{
    QStringList queries{artist.trimmed(), plain(artist), withoutFeatured(artist)};
    queries += bracketNames(withoutFeatured(artist));
    const QStringList several = credits(artist);
    if (!several.isEmpty())
        queries.append(several.first());
    queries.removeAll(QString());
    queries.removeDuplicates();
    return queries;
}

bool matches(const Record& record, const Tags& tags)
{
    // A gap of exactly 2.0 seconds still passes. An unknown length does not reject, and the
    // decision then rests on the names alone.
    if (const std::optional<double> gap = durationGap(record, tags); gap && *gap > durationTolerance)
        return false;
    return titlesAgree(record, tags) && artistsAgree(record, tags);
}

QList<Record> ranked(const QList<Record>& records, const Tags& tags)
{
    const auto rank = [&](const Record& record) {
        const std::optional<double> gap = durationGap(record, tags);
        const bool exact = fold(record.trackName) == fold(tags.title) && fold(record.artistName) == fold(tags.artist);
        // Compared from left to right, so a gap of 0.3 beats 0.4 whatever the names are. An
        // unknown gap counts as 2.0 and sorts behind all closer records. Exact means equal by
        // fold, so a difference in accents counts as inexact.
        return std::make_tuple(gap.value_or(durationTolerance), exact ? 0 : 1, record.syncedLyrics.isEmpty() ? 1 : 0);
    };
    QList<Record> matching;
    QSet<qint64> ids;
    for (const Record& record : records) {
        // Records without an id cannot be told apart as duplicates, so each one that matches is
        // kept.
        if (!matches(record, tags) || (record.id != 0 && ids.contains(record.id)))
            continue;
        if (record.id != 0)
            ids.insert(record.id);
        matching.append(record);
    }
    // Stable: of records that rank the same, the one the database gave first.
    std::stable_sort(matching.begin(), matching.end(),
                     [&](const Record& a, const Record& b) { return rank(a) < rank(b); });
    return matching;
}

std::optional<Record> choose(const QList<Record>& records, const Tags& tags)
{
    const QList<Record> best = ranked(records, tags);
    return best.isEmpty() ? std::nullopt : std::optional<Record>(best.first());
}

} // namespace LrclibMatch
