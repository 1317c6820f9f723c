/*
 * Finds a media player on D-Bus, reads its state and sends it commands. Most methods first resolve
 * the bus name, then make blocking calls to that player, and turn a failed call into an empty,
 * zero, stopped or false result. The playhead methods go through a view instead, which is made on
 * first use and reads the player through callbacks into the same private state. That state is
 * shared with the tracks handed out, so its methods are const and its caches mutable. One mutex
 * guards the memory used to choose a player, another the view and its refresh interval.
 */
#include "core/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/MprisNames.h"
#include "core/MprisPlayerView.h"
#include "core/MprisTrack.h"
#include "core/PlayerChoice.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// These are references because the strings are defined in another source file: a copy made here
// during static initialisation could be taken before they are filled.
const QString& mprisPath = MprisNames::objectPath;
const QString& playerInterface = MprisNames::playerInterface;
// The interface of the player's own properties (Identity, DesktopEntry).
const QString rootInterface = u"org.mpris.MediaPlayer2"_s;
// A player that does not answer within this time counts as not answering at all.
constexpr int callTimeoutMs = 1000;

} // namespace

struct MprisPlayer::Private {
    QString playerName;
    // Empty means the session bus.
    QString connectionName;
    // What the choice of a player remembers, by unique bus name: Identity and DesktopEntry, and
    // since which look a player plays.
    struct Seen {
        bool playing = false;
        quint64 since = 0;
    };
    // Guards identities, seenPlaying and lookSerial, which const methods change, possibly from
    // several threads.
    mutable std::mutex choiceMutex;
    mutable QMap<QString, std::pair<QString, QString>> identities;
    mutable QMap<QString, Seen> seenPlaying;
    // Numbers the starts of playing that were noticed; a higher number is a later start, with no
    // clock involved.
    mutable quint64 lookSerial = 0;
    // Guards refreshInterval and the making of view. The view's callbacks must not take it.
    std::mutex viewMutex;
    std::chrono::milliseconds refreshInterval = MprisPlayerView::defaultRefreshInterval;
    // Made at the first playhead(); it reads through this object, which it must not outlive.
    std::unique_ptr<MprisPlayerView> view;

    QDBusConnection bus() const
    {
        return connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    }

    // Nullopt means no connection, an error reply or a time-out. A method that returns nothing
    // gives an empty list, which still counts as success; play() and pause() depend on that
    // difference.
    std::optional<QList<QVariant>> call(const QString& service, const QString& path, const QString& interface,
                                        const QString& method, const QList<QVariant>& arguments) const
    {
        QDBusConnection bus = this->bus();
        if (!bus.isConnected())
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }

    std::optional<QList<QVariant>> busCall(const QString& method, const QList<QVariant>& arguments = {}) const
    {
        return call(MprisNames::busService, MprisNames::busPath, MprisNames::busService, method, arguments);
    }

    std::optional<QVariant> property(const QString& service, const QString& interface, const QString& name) const
    {
        const std::optional<QList<QVariant>> answer =
            call(service, mprisPath, MprisNames::propertiesInterface, u"Get"_s, {interface, name});
        // Get wraps its value in a D-Bus variant, so an answer of another type is refused before
        // unwrapping.
        if (!answer || answer->isEmpty() || answer->first().userType() != qMetaTypeId<QDBusVariant>())
            return std::nullopt;
        return answer->first().value<QDBusVariant>().variant();
    }

    std::optional<QString> textProperty(const QString& service, const QString& interface, const QString& name) const
    {
        const std::optional<QVariant> value = property(service, interface, name);
        // Checked strictly, since toString() would also turn a number into text.
        if (!value || value->userType() != QMetaType::QString)
            return std::nullopt;
        return value->toString();
    }

    QStringList mprisNames() const
    {
        const std::optional<QList<QVariant>> answer = busCall(u"ListNames"_s);
        if (!answer || answer->isEmpty())
            return {};
        QStringList names;
        for (const QString& name : answer->first().toStringList()) {
            if (MprisNames::isPlayer(name))
                names.append(name);
        }
        // Sorted so that picking the first match does not depend on the order in which the bus
        // lists names.
        names.sort();
        return names;
    }

    // The players on the bus as PlayerChoice weighs them. The start of playing is known from
    // earlier looks: a player seen Playing after being seen otherwise (or first seen Playing)
    // counts from that look.
    QList<PlayerChoice::Contender> contenders() const
    {
        QList<PlayerChoice::Contender> players;
        for (const QString& name : mprisNames()) {
            PlayerChoice::Contender player;
            player.busName = name;
            // The caches are keyed by the unique name, not the well-known one: a player that
            // restarts gets a new unique name and so is asked for its identity again.
            const QString owner = ownerOf(name);
            player.joined = PlayerChoice::serialOf(owner);
            player.status = textProperty(name, playerInterface, u"PlaybackStatus"_s).value_or(QString());
            std::lock_guard lock(choiceMutex);
            // Identity and DesktopEntry are asked for once per owner, and a failed answer is
            // remembered as an empty string. The two calls run with the mutex held, so other looks
            // wait for them.
            if (!identities.contains(owner)) {
                identities[owner] = {textProperty(name, rootInterface, u"Identity"_s).value_or(QString()),
                                     textProperty(name, rootInterface, u"DesktopEntry"_s).value_or(QString())};
            }
            player.identity = identities[owner].first;
            player.desktopEntry = identities[owner].second;
            // A new entry starts as not playing, so a player first seen Playing counts as just
            // started. For example, A seen Playing gets 1 and B, starting later, gets 2; A paused
            // then reports 0, and once seen Playing again it gets 3.
            Seen& seen = seenPlaying[owner];
            if (player.status == u"Playing"_s && !seen.playing)
                seen.since = ++lookSerial;
            seen.playing = player.status == u"Playing"_s;
            player.startedPlaying = seen.playing ? seen.since : 0;
            players.append(player);
        }
        return players;
    }

    // The players on the bus and the one followed.
    MprisPlayer::PlayersOnBus playersOnBus() const
    {
        MprisPlayer::PlayersOnBus result;
        result.players = contenders();
        if (!playerName.isEmpty()) {
            // The configured name is resolved by the same rule as for every command. When nothing
            // is found the name is empty, matches no contender, and chosen keeps its default of
            // -1.
            const QString chosen = busName();
            for (qsizetype i = 0; i < result.players.size(); ++i) {
                if (result.players[i].busName == chosen)
                    result.chosen = i;
            }
        } else {
            result.chosen = PlayerChoice::choose(result.players, PlayerChoice::rulesFromSettings());
        }
        return result;
    }

    // The bus name of the player: the one named, also under an instance name such as
    // "org.mpris.MediaPlayer2.mpv.instance123"; without a name, the one PlayerChoice picks.
    QString busName() const
    {
        if (!playerName.isEmpty()) {
            const QString wanted = MprisNames::busNameOf(playerName);
            // The exact name is tried first, so it wins over any instance and normally costs a
            // single call. Otherwise the first matching instance in sorted order is taken.
            const std::optional<QList<QVariant>> owned = busCall(u"NameHasOwner"_s, {wanted});
            if (owned && !owned->isEmpty() && owned->first().toBool())
                return wanted;
            for (const QString& name : mprisNames()) {
                if (MprisNames::matches(name, playerName))
                    return name;
            }
            return {};
        }
        const PlayerChoice::Rules rules = PlayerChoice::rulesFromSettings();
        // The shortcut below also skips the record of who plays, so a lone player's start counts
        // from the first look that does go through contenders().
        const QStringList names = mprisNames();
        // One player and nothing to ignore: no need to weigh it (the common case, a few calls less).
        if (names.size() == 1 && rules.ignored.isEmpty())
            return names.first();
        const QList<PlayerChoice::Contender> players = contenders();
        const qsizetype chosen = PlayerChoice::choose(players, rules);
        return chosen < 0 ? QString() : players[chosen].busName;
    }

    std::optional<MprisTrack::Metadata> metadata() const
    {
        const QString service = busName();
        if (service.isEmpty())
            return std::nullopt;
        const std::optional<QVariant> value = property(service, playerInterface, u"Metadata"_s);
        // A map inside a variant arrives from Qt still packed as a QDBusArgument; anything else is
        // not usable metadata.
        if (!value || value->userType() != qMetaTypeId<QDBusArgument>())
            return std::nullopt;
        const std::optional<QVariantMap> values = MprisTrack::valuesOf(*value);
        if (!values)
            return std::nullopt;
        // The bus name travels with the values, so that setPosition() addresses the very player
        // whose track id it read.
        return MprisTrack::Metadata{service, *values};
    }

    QString ownerOf(const QString& name) const
    {
        const std::optional<QList<QVariant>> answer = busCall(u"GetNameOwner"_s, {name});
        return answer && !answer->isEmpty() ? answer->first().toString() : QString();
    }

    // Every property of the player in one call.
    std::optional<QVariantMap> playerProperties(const QString& service) const
    {
        const std::optional<QList<QVariant>> answer =
            call(service, mprisPath, MprisNames::propertiesInterface, u"GetAll"_s, {playerInterface});
        if (!answer || answer->isEmpty())
            return std::nullopt;
        return MprisTrack::valuesOf(answer->first());
    }

    // The Position property alone, in microseconds.
    std::optional<qlonglong> position(const QString& service) const
    {
        const std::optional<QVariant> value = property(service, playerInterface, u"Position"_s);
        bool ok = false;
        const qlonglong microseconds = value ? value->toLongLong(&ok) : 0;
        // Nullopt keeps a failed read apart from a true position of 0; the view forgets the player
        // on the former.
        return ok ? std::optional<qlonglong>(microseconds) : std::nullopt;
    }

    MprisPlayerView& playerView()
    {
        // The lock keeps two threads from making two views. The reference stays valid after it is
        // released, because the view is never replaced while this object lives.
        std::lock_guard lock(viewMutex);
        if (!view) {
            // The callbacks hold a plain this: a shared pointer would make the state own itself
            // through its view and never be freed.
            MprisPlayerView::Reader reader;
            reader.resolve = [this] { return busName(); };
            reader.owner = [this](const QString& name) { return ownerOf(name); };
            reader.properties = [this](const QString& name) { return playerProperties(name); };
            reader.position = [this](const QString& name) { return position(name); };
            view = std::make_unique<MprisPlayerView>(playerName, connectionName, std::move(reader));
            // Hands on an interval that was set before the view existed.
            view->setRefreshInterval(refreshInterval);
        }
        return *view;
    }
};

MprisPlayer::MprisPlayer(QString playerName, QString connectionName)
    : d(std::make_shared<Private>())
{
    d->playerName = std::move(playerName);
    d->connectionName = std::move(connectionName);
}

MprisPlayer::~MprisPlayer() = default;

QString MprisPlayer::busName()
{
    return d->busName();
}

MprisPlayer::PlayersOnBus MprisPlayer::playersOnBus()
{
    return d->playersOnBus();
}

bool MprisPlayer::isRunning()
{
    return !d->busName().isEmpty();
}

std::shared_ptr<Track> MprisPlayer::currentTrack()
{
    // The track keeps the player's settings alive on its own, so it outlives this object safely.
    std::shared_ptr<const Private> player = d;
    // The lambda resolves the player anew at each call, so the track is a live one: its answers
    // can change when the player moves on.
    return std::make_shared<MprisTrack>([player] { return player->metadata(); });
}

namespace {

// An absent status equals neither string, so no answer and an unknown word both give Stopped.
PlaybackState stateOf(const std::optional<QString>& status)
{
    if (status == u"Playing"_s)
        return PlaybackState::Playing;
    if (status == u"Paused"_s)
        return PlaybackState::Paused;
    return PlaybackState::Stopped;
}

} // namespace

PlaybackState MprisPlayer::playerState()
{
    const QString service = d->busName();
    if (service.isEmpty())
        return PlaybackState::Stopped;
    return stateOf(d->textProperty(service, playerInterface, u"PlaybackStatus"_s));
}

namespace {

Playhead playheadOf(const MprisPlayerView::Look& look)
{
    Playhead playhead;
    playhead.running = !look.busName.isEmpty();
    playhead.state = stateOf(look.playbackStatus);
    playhead.persistentID = look.persistentID;
    playhead.position = look.position;
    playhead.rate = look.rate;
    // No player at all is a definite answer. A look with a bus name but no status, as a failed
    // read leaves it, gives running true, state Stopped and answered false, so callers can tell a
    // silent player from a stopped one.
    playhead.answered = look.busName.isEmpty() || !look.playbackStatus.isEmpty();
    return playhead;
}

} // namespace

Playhead MprisPlayer::playhead()
{
    return playheadOf(d->playerView().look());
}

Playhead MprisPlayer::readPlayhead()
{
    return playheadOf(d->playerView().read());
}

Playhead MprisPlayer::checkPlayhead()
{
    // Falls back to a full read when the view is stale, the player has sent no property signal
    // yet, too many checks in a row read only the position, or the position strays too far from
    // the expected one.
    return playheadOf(d->playerView().check());
}

std::shared_ptr<Track> MprisPlayer::knownTrack()
{
    std::optional<MprisTrack::Metadata> told;
    {
        std::lock_guard lock(d->viewMutex);
        // Uses the view only if it exists; going through playerView() would make one and start its
        // thread.
        if (d->view)
            told = d->view->toldMetadata();
    }
    // Metadata that yields no persistent ID cannot be pinned to a track, so the live track serves
    // instead.
    if (told && MprisTrack::persistentIDOf(*told))
        return MprisTrack::pinned(*told);
    return currentTrack();
}

bool MprisPlayer::watch(std::function<void()> wake)
{
    // Makes the view if needed. The result says whether signals are received; wake is stored even
    // when it is false. It runs on the view's own thread, outside the view's mutex.
    return d->playerView().setWake(std::move(wake));
}

bool MprisPlayer::play()
{
    const QString service = d->busName();
    // True means that the player replied without an error, not that it is playing already.
    return !service.isEmpty() && d->call(service, mprisPath, playerInterface, u"Play"_s, {});
}

bool MprisPlayer::pause()
{
    const QString service = d->busName();
    return !service.isEmpty() && d->call(service, mprisPath, playerInterface, u"Pause"_s, {});
}

bool MprisPlayer::setPosition(double seconds)
{
    const std::optional<MprisTrack::Metadata> metadata = d->metadata();
    // Infinity and NaN have no integer value, so they are refused before the conversion below.
    if (!metadata || !std::isfinite(seconds))
        return false;
    // MPRIS counts in microseconds: 1.5 becomes 1500000, and a negative time becomes 0.
    const qlonglong microseconds = qlonglong(std::max(0.0, seconds) * 1e6);
    QVariant id = metadata->values.value(u"mpris:trackid"_s);
    if (id.userType() == qMetaTypeId<QDBusVariant>())
        id = id.value<QDBusVariant>().variant();
    // The id is taken as an object path or as plain text, then sent as an object path, the type
    // that SetPosition expects.
    const QString path =
        id.userType() == qMetaTypeId<QDBusObjectPath>() ? id.value<QDBusObjectPath>().path() : id.toString();
    // SetPosition names the track, so that a jump meant for one track never lands in the next.
    if (!path.isEmpty()
        && d->call(metadata->busName, mprisPath, playerInterface, u"SetPosition"_s,
                   {QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(microseconds)}))
        return true;
    // Seek takes an offset, not a target: at 10 s, a jump to 25.5 s sends 15500000 and one to 4 s
    // sends -6000000.
    const qlonglong now = qlonglong(playerPosition() * 1e6);
    return bool(
        d->call(metadata->busName, mprisPath, playerInterface, u"Seek"_s, {QVariant::fromValue(microseconds - now)}));
}

void MprisPlayer::setRefreshInterval(int ms)
{
    std::lock_guard lock(d->viewMutex);
    // The value is kept for a view made later and passed on to one that exists. A negative
    // interval becomes 0, with which every playhead() reads the player unless a watcher is set.
    d->refreshInterval = std::chrono::milliseconds(std::max(0, ms));
    if (d->view)
        d->view->setRefreshInterval(d->refreshInterval);
}

double MprisPlayer::playerPosition()
{
    // Asks the player directly, past the view. No player, no answer and an unreadable value all
    // give 0, the same as the start of a track.
    const QString service = d->busName();
    if (service.isEmpty())
        return 0;
    const std::optional<QVariant> value = d->property(service, playerInterface, u"Position"_s);
    if (!value)
        return 0;
    bool ok = false;
    const qlonglong microseconds = value->toLongLong(&ok);
    return ok ? microseconds / 1e6 : 0;
}

bool MprisPlayer::launch()
{
    // Splits at spaces but keeps double-quoted parts whole: player --profile "late night" gives
    // the program and two arguments. No shell is involved, so variables and wildcards are not
    // expanded.
    QStringList command = QProcess::splitCommand(Settings::value(u"playerCommand"_s).toString());
    if (command.isEmpty())
        return false;
    const QString program = command.takeFirst();
    // Detached, so the player outlives this process. True means only that it was started; it may
    // not be on the bus yet.
    return QProcess::startDetached(program, command);
}
