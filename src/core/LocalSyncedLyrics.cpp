/*
 * Turns lyrics kept beside a song, inside its audio file or at the player into timed records. The
 * four sources follow one path: fetch the text, let LrcParser parse it, fill the gaps through
 * withSongFields(); a step without a result ends in none. addTranslation() works afterwards, on a
 * record that already has its lines. It relies on times, texts and translations sharing one index,
 * with two entries at each end that are not lyrics.
 */
#include "core/LocalSyncedLyrics.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

#include "core/AudioFileTags.h"
#include "core/LrcParser.h"
#include "core/Song.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// Takes the parser's result as it comes, none included, so that each source can wrap its call in
// this one.
std::optional<Candidate> withSongFields(std::optional<Candidate> record, const Song& song)
{
    if (!record)
        return std::nullopt;
    if (!record->name)
        record->name = song.name();
    if (!record->artist)
        record->artist = song.artist();
    if (!record->album)
        record->album = song.album();
    return record;
}

} // namespace

std::optional<Candidate> LocalSyncedLyrics::sidecar(const Song& song)
{
    const std::optional<QUrl> file = song.location();
    if (!file || !file->isLocalFile())
        return std::nullopt;
    const std::optional<QString> path = LrcParser::sidecarFor(file->toLocalFile());
    return path ? withSongFields(LrcParser::parseFile(*path), song) : std::nullopt;
}

std::optional<Candidate> LocalSyncedLyrics::tag(const Song& song)
{
    const std::optional<QString> lyrics = song.lyrics();
    if (!lyrics)
        return std::nullopt;
    const std::optional<QUrl> file = song.location();
    // Serves only to name the origin of the text: the path of a local file, else the song's name.
    const QString where = file && file->isLocalFile() ? file->toLocalFile() : song.name().value_or(QString());
    const QString origin = QCoreApplication::translate("LocalSyncedLyrics", "%1 의 가사 태그").arg(where);
    return withSongFields(LrcParser::parse(*lyrics, origin), song);
}

QStringList LocalSyncedLyrics::translationLanguages()
{
    QStringList languages;
    // "ko, en,,ko" gives ko and en: blanks are trimmed, empty and repeated codes dropped.
    for (const QString& code : Settings::value(u"translationLanguage"_s).toString().split(u',')) {
        if (!code.trimmed().isEmpty() && !languages.contains(code.trimmed()))
            languages.append(code.trimmed());
    }
    // A setting that names a language replaces the defaults, so English is not added to it.
    if (!languages.isEmpty())
        return languages;
    // "ko_KR" gives "ko"; the "C" locale names no language and leaves English alone in the list.
    const QString system = QLocale::system().name().section(u'_', 0, 0);
    if (system.size() >= 2 && system.size() <= 3 && system != u"C"_s)
        languages.append(system);
    if (!languages.contains(u"en"_s))
        languages.append(u"en"_s);
    return languages;
}

bool LocalSyncedLyrics::addTranslation(Candidate& record, const Song& song)
{
    const std::optional<QUrl> file = song.location();
    if (!file || !file->isLocalFile() || !record.sync || !record.lyricsArray)
        return false;
    std::optional<Candidate> translation;
    // A file that cannot be parsed does not end the search: the next language is tried.
    for (const QString& language : translationLanguages()) {
        if (const std::optional<QString> path = LrcParser::translationSidecarFor(file->toLocalFile(), language)) {
            translation = LrcParser::parseFile(*path);
            if (translation)
                break;
        }
    }
    if (!translation)
        return false;

    // Both lists are in time order: one pass over each, a translation used once at most.
    QList<std::pair<float, QString>> offered;
    const QList<float> times = translation->sync.value_or(QList<float>());
    const QStringList texts = translation->lyricsArray.value_or(QStringList());
    // A blank entry is not offered, or it could win a line over a real translation.
    for (qsizetype k = 2; k + 2 < std::min(times.size(), texts.size()); ++k) {
        if (!texts.at(k).trimmed().isEmpty())
            offered.append({times.at(k), texts.at(k)});
    }
    const QList<float>& sync = *record.sync;
    const qsizetype lines = std::min(sync.size(), record.lyricsArray->size());
    QStringList translations = record.translations.value_or(QStringList());
    // Gives each entry of the record a slot, so that translations[i] below exists; the added ones
    // are empty.
    translations.resize(lines);
    qsizetype j = 0;
    for (qsizetype i = 2; i + 2 < lines; ++i) {
        const float at = sync.at(i);
        // An offer too early for this line is too early for the later ones as well, so j need not
        // go back.
        while (j < offered.size() && offered.at(j).first < at - translationTolerance)
            ++j;
        // The nearest one: the distance shrinks up to it and grows after it.
        qsizetype k = j;
        // With offers at 10.0, 10.4 and 13.0 and a line at 10.3, 0.1 beats 0.3 and k moves to
        // 10.4; 2.7 is farther and stops it. On a tie the later offer is taken.
        while (k + 1 < offered.size() && std::fabs(offered.at(k + 1).first - at) <= std::fabs(offered.at(k).first - at))
            ++k;
        if (k < offered.size() && std::fabs(offered.at(k).first - at) <= translationTolerance) {
            translations[i] = offered.at(k).second;
            // The offer at 10.0 is passed over too, which keeps the matches in order.
            j = k + 1;
        }
    }
    record.translations = translations;
    return true;
}

std::optional<Candidate> LocalSyncedLyrics::synchronised(const Song& song)
{
    const std::optional<QUrl> file = song.location();
    if (!file || !file->isLocalFile())
        return std::nullopt;
    const QString path = file->toLocalFile();
    // The timing arrives as LRC text, so the same parser serves this source.
    const std::optional<QString> lrc = AudioFileTags::readSynchronisedLyrics(path);
    return lrc ? withSongFields(
               LrcParser::parse(*lrc, QCoreApplication::translate("LocalSyncedLyrics", "%1 의 SYLT 프레임").arg(path)),
               song)
               : std::nullopt;
}

std::optional<Candidate> LocalSyncedLyrics::player(const Song& song)
{
    const std::shared_ptr<Track> track = song.track();
    // The reference follows the player: its lyrics are the song's only while the song plays.
    if (!track || !song.trackId() || track->persistentID() != song.trackId())
        return std::nullopt;
    const std::optional<QString> lyrics = track->playerLyrics();
    if (!lyrics || lyrics->trimmed().isEmpty())
        return std::nullopt;
    return withSongFields(
        LrcParser::parse(*lyrics, QCoreApplication::translate("LocalSyncedLyrics", "플레이어가 주는 가사")), song);
}
