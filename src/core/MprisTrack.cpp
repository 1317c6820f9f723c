/*
 * Turns the metadata map a media player publishes on the bus into a track: its texts, length,
 * identity and local file. The live getters ask the source again through current(), which drops
 * metadata that names no track or has wrongly typed values, so two calls in a row may describe
 * different tracks. A caller that needs values from one moment takes get(), which pins a snapshot.
 * Lyrics and pictures go through filePath() to AudioFileTags, so reading or writing them needs a
 * URL that leads to an existing local file.
 */
#include "core/MprisTrack.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QStringList>

#include "core/AudioFileTags.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

namespace {

// A metadata value as text: lists (xesam:artist, xesam:albumArtist) joined with ", ".
std::optional<QString> textOf(const QVariant& value)
{
    // Variants may be nested, so the call repeats until a plain value is left.
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return textOf(value.value<QDBusVariant>().variant());
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    // A list inside a D-Bus map can arrive still marshalled. Its signature is compared before the
    // cast, so that an argument of another shape gives none instead of a wrongly read list.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentSignature() != u"as"_s)
            return std::nullopt;
        return qdbus_cast<QStringList>(argument).join(u", "_s);
    }
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s);
    if (value.userType() == QMetaType::QString)
        return value.toString();
    // Numbers and other types are not turned into text. A key missing from the map ends here too,
    // since QVariantMap::value() then gives an invalid variant.
    return std::nullopt;
}

// Peels off nested D-Bus variants by recursion, so that the type checks below see the inner value.
QVariant unwrapped(const QVariant& value)
{
    return value.userType() == qMetaTypeId<QDBusVariant>() ? unwrapped(value.value<QDBusVariant>().variant()) : value;
}

// Accepts both forms of a text list that textOf() can join: one already converted and one still
// marshalled. Looking at the signature does not consume the argument.
bool isStringList(const QVariant& value)
{
    if (value.userType() == QMetaType::QStringList)
        return true;
    return value.userType() == qMetaTypeId<QDBusArgument>()
        && value.value<QDBusArgument>().currentSignature() == u"as"_s;
}

// Either width and signedness passes, but a length sent as a floating-point number or as text does
// not, and hasTheirTypes() then rejects the whole track.
bool isInteger(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Whether the values that name and time the track have the types MPRIS gives them (texts, lists
// of texts, a number of microseconds). Metadata that does not is a player's fault, not a track to
// look up under a name it does not have.
bool hasTheirTypes(const QVariantMap& values)
{
    // A missing key passes and only a present one of another type fails: metadata without
    // xesam:title is accepted, while a title sent as the number 5 makes the metadata no track.
    const auto holds = [&values](const QString& key, const std::function<bool(const QVariant&)>& type) {
        const auto found = values.constFind(key);
        return found == values.constEnd() || type(unwrapped(*found));
    };
    const auto isText = [](const QVariant& value) { return value.userType() == QMetaType::QString; };
    return holds(u"xesam:title"_s, isText) && holds(u"xesam:album"_s, isText) && holds(u"xesam:url"_s, isText)
        && holds(u"xesam:artist"_s, isStringList) && holds(u"xesam:albumArtist"_s, isStringList)
        && holds(u"mpris:length"_s, isInteger);
}

bool isTrack(const QVariantMap& values)
{
    // The id may be an object path or a plain string, since textOf() reads both. NoTrack is the
    // path MPRIS reserves for saying that there is no current track.
    const std::optional<QString> trackId = textOf(values.value(u"mpris:trackid"_s));
    return trackId && !trackId->isEmpty() && *trackId != u"/org/mpris/MediaPlayer2/TrackList/NoTrack"_s
        && hasTheirTypes(values);
}

} // namespace

MprisTrack::MprisTrack(Source source)
    : source_(std::move(source))
{
}

std::shared_ptr<MprisTrack> MprisTrack::pinned(const Metadata& metadata)
{
    // The lambda holds its own copy of the metadata, so the pinned track keeps its answers after
    // the player has moved on.
    return std::make_shared<MprisTrack>([metadata]() -> std::optional<Metadata> { return metadata; });
}

std::optional<MprisTrack::Metadata> MprisTrack::current() const
{
    // An empty source counts as having no track; calling an empty std::function would throw.
    std::optional<Metadata> metadata = source_ ? source_() : std::nullopt;
    if (!metadata || !isTrack(metadata->values))
        return std::nullopt;
    return metadata;
}

std::optional<QString> MprisTrack::text(const char* key)
{
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return std::nullopt;
    return textOf(metadata->values.value(QString::fromLatin1(key)));
}

std::optional<QString> MprisTrack::persistentID()
{
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return std::nullopt;
    // persistentIDOf() repeats the isTrack() test made by current() because it is also public and
    // may be handed metadata nobody has checked.
    return persistentIDOf(*metadata);
}

std::optional<QString> MprisTrack::persistentIDOf(const Metadata& metadata)
{
    if (!isTrack(metadata.values))
        return std::nullopt;
    // The track id alone names a playlist slot in some players (mpv), so the file and the title
    // are part of the identity; the length is not, since players fill it in late.
    const QVariantMap& values = metadata.values;
    // A missing URL or title leaves an empty field instead of shifting the others: bus name B, id
    // /t/1 and title Song without a URL give "B\n/t/1\n\nSong".
    return QStringList{metadata.busName, textOf(values.value(u"mpris:trackid"_s)).value_or(QString()),
                       textOf(values.value(u"xesam:url"_s)).value_or(QString()),
                       textOf(values.value(u"xesam:title"_s)).value_or(QString())}
        .join(u'\n');
}

std::optional<QVariantMap> MprisTrack::valuesOf(const QVariant& metadata)
{
    if (metadata.userType() == qMetaTypeId<QDBusVariant>())
        return valuesOf(metadata.value<QDBusVariant>().variant());
    if (metadata.userType() == QMetaType::QVariantMap)
        return metadata.toMap();
    if (metadata.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    // As in textOf(), the signature is checked before the cast, so none means another type while
    // an empty map means metadata without entries.
    const QDBusArgument argument = metadata.value<QDBusArgument>();
    if (argument.currentSignature() != u"a{sv}"_s)
        return std::nullopt;
    return qdbus_cast<QVariantMap>(argument);
}

std::optional<QString> MprisTrack::name()
{
    return text("xesam:title");
}

std::optional<QString> MprisTrack::album()
{
    return text("xesam:album");
}

std::optional<QString> MprisTrack::artist()
{
    return text("xesam:artist");
}

std::optional<QString> MprisTrack::albumArtist()
{
    return text("xesam:albumArtist");
}

std::optional<QString> MprisTrack::filePathOf(const QVariantMap& values)
{
    const std::optional<QString> url = textOf(values.value(u"xesam:url"_s));
    if (!url)
        return std::nullopt;
    const QUrl parsed(*url);
    // Only the file scheme counts as local. A bare path such as /music/a.ogg has no scheme and
    // gives none, as does a stream's http URL.
    if (!parsed.isLocalFile())
        return std::nullopt;
    const QString path = parsed.toLocalFile();
    const QFileInfo info(path);
    // The disk is asked at each call, so a file deleted while its track plays stops having a path;
    // a directory never has one.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return path;
}

std::optional<QString> MprisTrack::filePath()
{
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return std::nullopt;
    return filePathOf(metadata->values);
}

std::optional<QUrl> MprisTrack::location()
{
    const std::optional<QString> path = filePath();
    if (!path)
        return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

std::optional<double> MprisTrack::duration()
{
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return std::nullopt;
    QVariant length = metadata->values.value(u"mpris:length"_s);
    if (length.userType() == qMetaTypeId<QDBusVariant>())
        length = length.value<QDBusVariant>().variant();
    bool ok = false;
    const qlonglong microseconds = length.toLongLong(&ok);
    // A value that does not convert, a zero and a negative length all mean unknown. Otherwise
    // 215000000 microseconds become 215.0 seconds.
    if (!ok || microseconds <= 0)
        return std::nullopt;
    return double(microseconds) / 1e6;
}

std::optional<QString> MprisTrack::playerLyrics()
{
    return text("xesam:asText");
}

std::optional<QString> MprisTrack::lyrics()
{
    // These are the lyrics stored in the file; playerLyrics() gives those the player itself sends.
    const std::optional<QString> path = filePath();
    if (!path)
        return std::nullopt;
    return AudioFileTags::readLyrics(*path);
}

bool MprisTrack::setLyrics(const QString& lyrics)
{
    // The path is looked up at the moment of writing, so on a live track the lyrics go into
    // whatever file is current then. A caller that means one particular track must write through a
    // pinned one.
    const std::optional<QString> path = filePath();
    if (!path)
        return false;
    QString error;
    if (AudioFileTags::writeLyrics(*path, lyrics, &error))
        return true;
    // The reason goes only to the log; the caller learns just that nothing was saved, as it does
    // when there is no file.
    SystemLog::log(QCoreApplication::translate("MprisTrack", "가사를 저장할 수 없습니다: %1").arg(error));
    return false;
}

std::optional<int> MprisTrack::artworkCount()
{
    // Takes the metadata once and derives the path from it, instead of calling filePath(), which
    // gives none both for no track and for no file. Here no track is none, while a track without a
    // file is 0.
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return std::nullopt;
    const std::optional<QString> path = filePathOf(metadata->values);
    // A track without a file (a stream) simply has no artworks.
    if (!path)
        return 0;
    const std::optional<QList<QByteArray>> pictures = AudioFileTags::readPictures(*path);
    if (!pictures)
        return std::nullopt;
    return static_cast<int>(pictures->size());
}

std::optional<ArtworkData> MprisTrack::artworkData(int index)
{
    const std::optional<QString> path = filePath();
    if (!path)
        return std::nullopt;
    // All pictures are read again for each index, and the file may have changed since
    // artworkCount(), so the index is checked against this reading.
    const std::optional<QList<QByteArray>> pictures = AudioFileTags::readPictures(*path);
    if (!pictures || index < 0 || index >= pictures->size())
        return std::nullopt;
    ArtworkData picture;
    picture.data = pictures->at(index);
    return picture;
}

bool MprisTrack::setArtworkData(int index, const ArtworkData& artwork)
{
    const std::optional<QString> path = filePath();
    if (!path)
        return false;
    QString error;
    if (AudioFileTags::writeArtwork(*path, index, artwork, &error))
        return true;
    SystemLog::log(QCoreApplication::translate("MprisTrack", "앨범 아트를 저장할 수 없습니다: %1").arg(error));
    return false;
}

std::shared_ptr<Track> MprisTrack::get()
{
    // Null when there is no track, so callers must test the result before using it.
    const std::optional<Metadata> metadata = current();
    if (!metadata)
        return nullptr;
    return pinned(*metadata);
}
