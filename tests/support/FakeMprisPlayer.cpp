/*
 * Puts a scriptable media player on a D-Bus connection of its own. Incoming calls reach answer()
 * on the player's thread, which waits out the configured delay, then replies from the shared state
 * or changes it; the public methods change or read the same state from the test's thread. One
 * mutex guards that state, and changes are announced while it is held, so signals leave in the
 * order of the changes. The connection name and player name are fixed before the thread starts and
 * are read without the lock.
 */
#include "FakeMprisPlayer.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QString objectPath = u"/org/mpris/MediaPlayer2"_s;
const QString rootInterface = u"org.mpris.MediaPlayer2"_s;
const QString playerInterface = u"org.mpris.MediaPlayer2.Player"_s;
const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

// The player object on the bus; it lives in the player's thread, which answers every call.
struct FakeMprisObject : QDBusVirtualObject {
    QString connectionName;
    QString name;

    mutable std::mutex mutex;
    // Notified when the delay changes or the player ends, so that a call waiting in answer() looks
    // at both again.
    std::condition_variable wake;
    bool stopping = false;
    std::optional<FakeMprisTrack> track;
    // Sent instead of the track\'s metadata while set (values of any type).
    std::optional<QVariantMap> rawMetadata;
    QString status = u"Stopped"_s;
    // Seconds into the track at the moment the clock was last restarted; the clock adds to it only
    // while playing. With a base of 10 and 2.5 s on the clock the position is 12.5 when playing
    // and 10 when paused. The track's length sets no limit.
    double positionBase = 0;
    QElapsedTimer clock;
    int answerDelayMs = 0;
    bool answerErrors = false;
    int positionReads = 0;
    int calls = 0;
    int readsOfAll = 0;
    QHash<QString, int> methodCalls;
    bool sendsSignals = true;
    bool sendsSeeked = true;

    QDBusConnection connection() const { return QDBusConnection(connectionName); }

    // Callers hold the mutex.
    double position() const { return positionBase + (status == u"Playing"_s ? clock.nsecsElapsed() / 1e9 : 0.0); }

    // Raw metadata wins over the track, and with neither the map is empty. Fields that are empty
    // or zero are left out rather than sent empty, so a test can show a client a track without,
    // say, an artist.
    QVariantMap metadata() const
    {
        if (rawMetadata)
            return *rawMetadata;
        QVariantMap map;
        if (!track)
            return map;
        // The explicit types decide the D-Bus signature: an object path for the id, a 64-bit
        // integer for the length, and string lists for the artists below.
        map[u"mpris:trackid"_s] = QVariant::fromValue(QDBusObjectPath(track->trackId));
        if (track->lengthUs > 0)
            map[u"mpris:length"_s] = QVariant::fromValue(qlonglong(track->lengthUs));
        if (!track->url.isEmpty())
            map[u"xesam:url"_s] = track->url;
        if (!track->title.isEmpty())
            map[u"xesam:title"_s] = track->title;
        if (!track->album.isEmpty())
            map[u"xesam:album"_s] = track->album;
        if (!track->artist.isEmpty())
            map[u"xesam:artist"_s] = QStringList{track->artist};
        if (!track->albumArtist.isEmpty())
            map[u"xesam:albumArtist"_s] = QStringList{track->albumArtist};
        if (!track->asText.isEmpty())
            map[u"xesam:asText"_s] = track->asText;
        return map;
    }

    // Builds the whole set for one interface; an unknown interface gives an empty map. Building
    // the player's set counts as a position read because the position is part of it.
    QVariantMap properties(const QString& interface)
    {
        QVariantMap map;
        if (interface == rootInterface) {
            map[u"Identity"_s] = u"Yolvi fake player"_s;
            map[u"CanQuit"_s] = false;
            map[u"CanRaise"_s] = false;
            map[u"HasTrackList"_s] = false;
            map[u"SupportedUriSchemes"_s] = QStringList{u"file"_s};
            map[u"SupportedMimeTypes"_s] = QStringList{u"audio/mpeg"_s};
        } else if (interface == playerInterface) {
            ++positionReads;
            map[u"PlaybackStatus"_s] = status;
            map[u"Metadata"_s] = metadata();
            map[u"Position"_s] = QVariant::fromValue(qlonglong(position() * 1e6));
            map[u"Rate"_s] = 1.0;
            map[u"Volume"_s] = 1.0;
            for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
                map[QString::fromLatin1(can)] = true;
        }
        return map;
    }

    void setStatus(const QString& newStatus)
    {
        // The time played so far must be taken into the base before the status changes, since
        // position() depends on the status. Pausing 5 s after a base of 10 stores 15; with the
        // order reversed those 5 s would be lost.
        positionBase = position();
        clock.restart();
        const bool changed = status != newStatus;
        status = newStatus;
        // Setting the same status again moves the base but leaves the position as it was, so no
        // signal is sent.
        if (changed)
            announce({{u"PlaybackStatus"_s, status}});
    }

    // Keeps the status, so a playing track runs on from the new place.
    void seekTo(double seconds)
    {
        positionBase = seconds;
        clock.restart();
        announceSeek();
    }

    // Callers hold the mutex; sending only queues the message.
    void announce(const QVariantMap& changed) const
    {
        if (!sendsSignals)
            return;
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, propertiesInterface, u"PropertiesChanged"_s);
        // The arguments are the interface, the changed values and the list of invalidated names,
        // which stays empty because the values themselves are sent.
        signal << playerInterface << changed << QStringList();
        connection().send(signal);
    }

    void announceSeek() const
    {
        // Either switch silences this signal; with just sendsSeeked off, status and metadata
        // changes are still announced.
        if (!sendsSignals || !sendsSeeked)
            return;
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, playerInterface, u"Seeked"_s);
        // In microseconds: 12.5 s goes out as 12500000.
        signal << qlonglong(position() * 1e6);
        connection().send(signal);
    }

    // Works out the reply to one call. The checks run in a fixed order: delay, error mode,
    // properties, player methods, root methods, unknown. Calls are handled one after another, so a
    // delayed call also holds up those behind it.
    QDBusMessage answer(const QDBusMessage& message)
    {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList args = message.arguments();
        std::unique_lock lock(mutex);
        // A shorter delay set meanwhile (or the end of the player) releases waiting calls early.
        const auto received = std::chrono::steady_clock::now();
        for (;;) {
            // Computed anew on each round because the delay can change while wait_until has the
            // mutex released. If 5000 ms is lowered to 100 after one second, the due time is
            // already past and the call is answered at once. A delay of 0 never waits.
            const auto due = received + std::chrono::milliseconds(answerDelayMs);
            if (stopping || std::chrono::steady_clock::now() >= due)
                break;
            wake.wait_until(lock, due);
        }
        // Counted after the wait, so a call still being delayed does not show in calls() yet.
        // Calls answered with an error do count.
        ++calls;
        // Comes before any method is looked at, so a failing Play neither changes the status nor
        // appears in methodCalls().
        if (answerErrors)
            return message.createErrorReply(u"org.freedesktop.DBus.Error.Failed"_s, u"the player failed"_s);

        if (interface == propertiesInterface && member == u"Get"_s && args.size() == 2) {
            const QString wanted = args[1].toString();
            if (wanted == u"Position"_s) {
                ++positionReads;
                // Get returns a D-Bus variant, hence the QDBusVariant around the value.
                return message.createReply(QVariant::fromValue(QDBusVariant(qlonglong(position() * 1e6))));
            }
            if (wanted == u"Metadata"_s)
                return message.createReply(QVariant::fromValue(QDBusVariant(metadata())));
            const QVariantMap all = properties(args[0].toString());
            if (all.contains(wanted))
                return message.createReply(QVariant::fromValue(QDBusVariant(all[wanted])));
            return message.createErrorReply(u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"no such property"_s);
        }
        if (interface == propertiesInterface && member == u"GetAll"_s && args.size() == 1) {
            ++readsOfAll;
            return message.createReply(properties(args[0].toString()));
        }
        // Accepted without effect: the properties keep their values.
        if (interface == propertiesInterface && member == u"Set"_s)
            return message.createReply();

        // D-Bus lets a caller leave the interface out, so such calls are taken as player methods.
        // Members without a branch below, such as Next, are counted and succeed but change
        // nothing.
        if (interface == playerInterface || interface.isEmpty()) {
            ++methodCalls[member];
            if (member == u"Play"_s)
                setStatus(u"Playing"_s);
            else if (member == u"Pause"_s)
                setStatus(u"Paused"_s);
            else if (member == u"PlayPause"_s)
                setStatus(status == u"Playing"_s ? u"Paused"_s : u"Playing"_s);
            else if (member == u"Stop"_s)
                setStatus(u"Stopped"_s);
            else if (member == u"SetPosition"_s && args.size() == 2) {
                // Only for the current track, as MPRIS says.
                const QString id = args[0].value<QDBusObjectPath>().path();
                // A stale or foreign id is ignored, yet the caller still gets a normal reply and
                // the call is counted.
                if (track && id == track->trackId)
                    seekTo(args[1].toLongLong() / 1e6);
            } else if (member == u"Seek"_s && args.size() == 1) {
                // The offset is relative and in microseconds. At 5 s an offset of -10000000 would
                // give -5 and is held at 0; there is no upper limit.
                seekTo(std::max(0.0, position() + args[0].toLongLong() / 1e6));
            }
            return message.createReply();
        }
        if (interface == rootInterface)
            return message.createReply();
        return message.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s,
                                        u"no method %1.%2"_s.arg(interface, member));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override
    {
        // The mutex is free again by now. Signals caused by the call were queued inside answer(),
        // so they go out ahead of the reply.
        bus.send(answer(message));
        return true;
    }

    // Only describes the object; answer() decides what works. It also serves properties not listed
    // here, such as Volume and CanSeek.
    QString introspect(const QString&) const override
    {
        return uR"xml(<interface name="org.mpris.MediaPlayer2">
  <method name="Raise"/><method name="Quit"/>
  <property name="Identity" type="s" access="read"/>
</interface>
<interface name="org.mpris.MediaPlayer2.Player">
  <method name="Next"/><method name="Previous"/><method name="Pause"/><method name="PlayPause"/>
  <method name="Stop"/><method name="Play"/>
  <method name="SetPosition"><arg direction="in" type="o"/><arg direction="in" type="x"/></method>
  <method name="Seek"><arg direction="in" type="x"/></method>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="Position" type="x" access="read"/>
  <property name="Rate" type="d" access="read"/>
  <signal name="Seeked"><arg name="Position" type="x"/></signal>
</interface>
)xml"_s;
    }
};

} // namespace

// The thread outlives the object it serves.
struct FakeMprisPlayer::Private {
    QThread thread;
    FakeMprisObject object;
};

FakeMprisPlayer::FakeMprisPlayer(const QString& name, const QString& busAddress)
    : d(std::make_unique<Private>())
{
    // Qt keeps connections by name for the whole process, so each player needs a name of its own;
    // a repeated one would give back the existing connection.
    static QAtomicInteger<int> serial;
    d->object.name = name;
    d->object.connectionName = u"yolvi-fake-mpris-%1"_s.arg(serial.fetchAndAddOrdered(1));
    d->object.clock.start();
    // Must come before the object is registered, so that calls are delivered to the player's
    // thread and a delayed answer does not block the test's.
    d->object.moveToThread(&d->thread);
    d->thread.start();
    QDBusConnection bus = busAddress.isEmpty()
        ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, d->object.connectionName)
        : QDBusConnection::connectToBus(busAddress, d->object.connectionName);
    bus.registerVirtualObject(objectPath, &d->object, QDBusConnection::SingleNode);
    // The bus name is claimed last: a client that sees it appear can call the object straight
    // away.
    appear();
}

FakeMprisPlayer::~FakeMprisPlayer()
{
    {
        std::lock_guard lock(d->object.mutex);
        // Set under the mutex so that a waiting call cannot miss it. Without it, thread.wait()
        // below could last for the rest of a long answer delay.
        d->object.stopping = true;
    }
    d->object.wake.notify_all();
    QDBusConnection bus = d->object.connection();
    bus.unregisterService(busName());
    bus.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(d->object.connectionName);
    // The thread has to be finished before the object and its mutex are destroyed.
    d->thread.quit();
    d->thread.wait();
}

QString FakeMprisPlayer::busName() const
{
    return rootInterface + u"."_s + d->object.name;
}

// Also drops raw metadata, which would otherwise hide the track. Position and status stay as they
// were, so a test that wants the new track to start at 0 sets that itself.
void FakeMprisPlayer::setTrack(const FakeMprisTrack& track)
{
    std::lock_guard lock(d->object.mutex);
    d->object.track = track;
    d->object.rawMetadata.reset();
    d->object.announce({{u"Metadata"_s, d->object.metadata()}});
}

// The track set earlier stays in place beneath, and SetPosition still compares against its id.
void FakeMprisPlayer::setRawMetadata(const QVariantMap& metadata)
{
    std::lock_guard lock(d->object.mutex);
    d->object.rawMetadata = metadata;
    d->object.announce({{u"Metadata"_s, d->object.metadata()}});
}

// Clients are told with an empty metadata map; the status does not change.
void FakeMprisPlayer::clearTrack()
{
    std::lock_guard lock(d->object.mutex);
    d->object.track.reset();
    d->object.rawMetadata.reset();
    d->object.announce({{u"Metadata"_s, d->object.metadata()}});
}

void FakeMprisPlayer::setPlaybackStatus(const QString& status)
{
    std::lock_guard lock(d->object.mutex);
    d->object.setStatus(status);
}

void FakeMprisPlayer::setPositionSeconds(double seconds)
{
    std::lock_guard lock(d->object.mutex);
    d->object.positionBase = seconds;
    d->object.clock.restart();
    d->object.announceSeek();
}

double FakeMprisPlayer::positionSeconds() const
{
    std::lock_guard lock(d->object.mutex);
    return d->object.position();
}

// Gives up only the name. The connection, the object, its state and its counters remain, and
// appear() brings the same player back.
void FakeMprisPlayer::vanish()
{
    d->object.connection().unregisterService(busName());
}

void FakeMprisPlayer::appear()
{
    d->object.connection().registerService(busName());
}

void FakeMprisPlayer::setAnswerDelayMs(int ms)
{
    {
        std::lock_guard lock(d->object.mutex);
        d->object.answerDelayMs = ms;
    }
    // Notified after the lock is released, so that a woken call can take the mutex at once.
    d->object.wake.notify_all();
}

int FakeMprisPlayer::positionReads() const
{
    std::lock_guard lock(d->object.mutex);
    return d->object.positionReads;
}

void FakeMprisPlayer::setAnswerErrors(bool errors)
{
    std::lock_guard lock(d->object.mutex);
    d->object.answerErrors = errors;
}

// Gives 0 for a member that was not called.
int FakeMprisPlayer::methodCalls(const QString& member) const
{
    std::lock_guard lock(d->object.mutex);
    return d->object.methodCalls.value(member);
}

int FakeMprisPlayer::calls() const
{
    std::lock_guard lock(d->object.mutex);
    return d->object.calls;
}

int FakeMprisPlayer::readsOfAll() const
{
    std::lock_guard lock(d->object.mutex);
    return d->object.readsOfAll;
}

// With signals off the state still changes, but a client learns of it only by reading the
// properties.
void FakeMprisPlayer::setSendsSignals(bool sends)
{
    std::lock_guard lock(d->object.mutex);
    d->object.sendsSignals = sends;
}

void FakeMprisPlayer::setSendsSeeked(bool sends)
{
    std::lock_guard lock(d->object.mutex);
    d->object.sendsSeeked = sends;
}
