// libFuzzer target: the candidate validation on arbitrary song and candidate fields. The input is
// UTF-16 text cut into the fields at U+0001; a field given as U+0002 alone is absent.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Song.h"
#include "search/SongMatch.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::optional<QString> field(const QStringList& fields, qsizetype index)
{
    // Fields beyond the last separator count as absent too, while an empty piece between two
    // separators is a present, empty string.
    if (index >= fields.size() || fields.at(index) == QStringLiteral("\u0002"))
        return std::nullopt;
    return fields.at(index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An odd last byte is dropped: 7 bytes make 3 UTF-16 units, and the copy fills exactly those 6
    // bytes of the uninitialized string.
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, static_cast<size_t>(text.size()) * 2);
    const QStringList fields = text.split(QChar(1));

    auto song = std::make_shared<Song>();
    song->setName(field(fields, 0));
    song->setArtist(field(fields, 1));
    song->setAlbum(field(fields, 2));
    song->setAlbumArtist(field(fields, 3));
    Candidate record;
    record.name = field(fields, 4);
    record.artist = field(fields, 5);
    record.album = field(fields, 6);

    // accuracy() may write to the record, so this copy shows afterwards that only the accuracy
    // changed, and gives the scoring below an untouched candidate.
    const Candidate before = record;
    const int result = SongMatch::accuracy(*song, record);
    // Zero stands for a refusal; a negative score or one below the accepted threshold must never
    // come out.
    check(result == 0 || result >= SongMatch::acceptedAccuracy);
    if (result == 0)
        check(!record.accuracy.has_value());
    else
        check(record.accuracy == result);
    check(record.name == before.name && record.artist == before.artist && record.album == before.album);

    const std::optional<SongMatch::Scores> scores = SongMatch::validationScores(*song, before);
    // A candidate with an artist and an album but no name must still be scored, while a song
    // lacking its name or artist never is.
    check(scores.has_value() == (before.artist && (before.name || before.album) && song->name() && song->artist()));
    return 0;
}
