#include "core/MprisPlayerView.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/MprisNames.h"
#include "core/MprisTrack.h"

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

const QString& mprisPath = MprisNames::objectPath;
const QString& playerInterface = MprisNames::playerInterface;
const QString& propertiesInterface = MprisNames::propertiesInterface;
const QString& busService = MprisNames::busService;
const QString& busPath = MprisNames::busPath;

QVariant unwrapped(const QVariant& value)
{
    return value.userType() == qMetaTypeId<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

std::optional<double> numberOf(const QVariant& value)
{
    bool ok = false;
    const double number = unwrapped(value).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Takes the bus's signals on the view's thread and hands them on with their sender.
class SignalReceiver : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString& sender, const QVariantMap& changed, const QStringList& invalidated)>
        propertiesChanged;
    std::function<void(const QString& sender, qlonglong position)> seeked;
    std::function<void(const QString& name)> nameOwnerChanged;

public slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message)
    {
        if (interface == playerInterface)
            propertiesChanged(message.service(), changed, invalidated);
    }
    void onSeeked(qlonglong position, const QDBusMessage& message) { seeked(message.service(), position); }
    void onNameOwnerChanged(const QString& name, const QString&, const QString&) { nameOwnerChanged(name); }
};

// The three subscriptions, made and dropped alike.
bool subscribe(QDBusConnection bus, QObject* receiver, bool connect)
{
    const auto hook = [&](const QString& service, const QString& path, const QString& interface, const QString& name,
                          const QStringList& match, const char* slot) {
        return connect ? bus.connect(service, path, interface, name, match, QString(), receiver, slot)
                       : bus.disconnect(service, path, interface, name, match, QString(), receiver, slot);
    };
    bool ok = hook(QString(), mprisPath, propertiesInterface, u"PropertiesChanged"_s, {playerInterface},
                   SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    ok = hook(QString(), mprisPath, playerInterface, u"Seeked"_s, {}, SLOT(onSeeked(qlonglong, QDBusMessage))) && ok;
    ok = hook(busService, busPath, busService, u"NameOwnerChanged"_s, {},
              SLOT(onNameOwnerChanged(QString, QString, QString)))
        && ok;
    return ok;
}

} // namespace

struct MprisPlayerView::State {
    explicit State(QString name)
        : playerName(std::move(name))
    {
    }

    const QString playerName;
    std::mutex mutex;
    std::chrono::milliseconds refreshInterval = defaultRefreshInterval;
    // Told of every change a look would show; while set, looks do not read by age.
    std::function<void()> wake;
    // The signals are received; without them every look reads the player.
    bool listening = false;

    // The player bound and the unique name that owns its bus name; an empty busName is found
    // afresh at the next read.
    QString busName;
    QString owner;
    // What the last read of the player gave, kept current by the signals since readAt.
    bool known = false;
    // A signal asks for a read at the next look.
    bool stale = true;
    // Counts the signals taken, so that a read that overlapped one is read again.
    quint64 serial = 0;
    Clock::time_point readAt;

    // A PropertiesChanged of the bound player's own came since it was bound: its signals tell of
    // its changes, so that a check may read only its position.
    bool signalled = false;
    // The checks since the last full read that read only the position.
    int positionChecks = 0;

    QString status;
    double rate = 1;
    // The current track's metadata as read or told; none when the player said it must be read
    // again.
    std::optional<QVariantMap> metadata;
    std::optional<QString> persistentID;
    double length = 0;
    double basePosition = 0;
    Clock::time_point baseAt;

    // The position moves on while playing, but not past the end of the track.
    double positionAt(Clock::time_point now) const
    {
        if (status != u"Playing"_s || rate <= 0)
            return basePosition;
        const double elapsed = std::max(0.0, std::chrono::duration<double>(now - baseAt).count());
        const double moved = basePosition + elapsed * rate;
        return length > 0 && moved > length ? std::max(basePosition, length) : moved;
    }

    void rebase(Clock::time_point now)
    {
        basePosition = positionAt(now);
        baseAt = now;
    }

    void forget()
    {
        busName.clear();
        owner.clear();
        known = false;
        signalled = false;
    }

    // Whether a name appearing or vanishing may change which player is bound.
    bool mayBind(const QString& name) const { return MprisNames::matches(name, playerName); }

    void setMetadata(const QVariant& value)
    {
        const std::optional<QVariantMap> values = MprisTrack::valuesOf(value);
        metadata = values;
        persistentID = values ? MprisTrack::persistentIDOf({busName, *values}) : std::nullopt;
        length = values ? numberOf(values->value(u"mpris:length"_s)).value_or(0) / 1e6 : 0;
    }

    // A read of all properties; what it lacks reads as a fresh read of it alone would.
    void setProperties(const QVariantMap& properties, Clock::time_point now)
    {
        const QVariant playbackStatus = unwrapped(properties.value(u"PlaybackStatus"_s));
        status = playbackStatus.userType() == QMetaType::QString ? playbackStatus.toString() : QString();
        rate = numberOf(properties.value(u"Rate"_s)).value_or(1);
        setMetadata(properties.value(u"Metadata"_s));
        bool ok = false;
        const qlonglong microseconds = unwrapped(properties.value(u"Position"_s)).toLongLong(&ok);
        basePosition = ok ? microseconds / 1e6 : 0;
        baseAt = now;
    }

    // A read of the player at `name` that failed: nothing is known any more, and the player is
    // found and read afresh at the next look.
    Look failedRead(const QString& name)
    {
        forget();
        Look look;
        look.busName = name;
        return look;
    }

    Look lookAt(Clock::time_point now) const
    {
        Look look;
        look.busName = busName;
        look.playbackStatus = status;
        look.persistentID = persistentID;
        look.position = positionAt(now);
        look.rate = rate;
        return look;
    }

    // Each handler says whether what a look shows may have changed; the caller holds the mutex.
    bool propertiesChanged(const QString& sender, const QVariantMap& changed, const QStringList& invalidated)
    {
        if (owner.isEmpty()) {
            // Perhaps the player being bound: a read under way is read again.
            ++serial;
            return true;
        }
        if (sender != owner) {
            // Without a configured name, another player that starts or stops may be the one to
            // follow now.
            if (playerName.isEmpty() && changed.contains(u"PlaybackStatus"_s)) {
                ++serial;
                forget();
                return true;
            }
            return false;
        }
        ++serial;
        signalled = true;
        bool shown = false;
        const Clock::time_point now = Clock::now();
        const QVariant newStatus = unwrapped(changed.value(u"PlaybackStatus"_s));
        if (newStatus.userType() == QMetaType::QString) {
            rebase(now);
            // The exact position where it paused or resumed comes with a read.
            if (newStatus.toString() != status)
                stale = true;
            status = newStatus.toString();
            shown = true;
        }
        if (const std::optional<double> newRate =
                changed.contains(u"Rate"_s) ? numberOf(changed.value(u"Rate"_s)) : std::nullopt) {
            rebase(now);
            rate = *newRate;
            shown = true;
        }
        if (changed.contains(u"Metadata"_s)) {
            setMetadata(changed.value(u"Metadata"_s));
            // A new track starts somewhere of its own, told by a read.
            stale = true;
            shown = true;
        }
        for (const QString& name : invalidated) {
            if (name == u"Metadata"_s || name == u"PlaybackStatus"_s || name == u"Rate"_s) {
                stale = true;
                shown = true;
            }
            if (name == u"Metadata"_s)
                metadata.reset();
        }
        return shown;
    }

    bool seeked(const QString& sender, qlonglong microseconds)
    {
        if (owner.isEmpty())
            ++serial;
        if (owner.isEmpty() || sender != owner)
            return false;
        ++serial;
        basePosition = microseconds / 1e6;
        baseAt = Clock::now();
        return true;
    }

    bool nameOwnerChanged(const QString& name)
    {
        // The player bound vanished or was replaced, or another one may be bound now.
        if ((!busName.isEmpty() && name == busName) || mayBind(name)) {
            ++serial;
            forget();
            return true;
        }
        return false;
    }

    // Runs a handler under the mutex, then wakes the watcher outside it when the handler says
    // the look changed.
    template <typename Handler> void take(Handler handler)
    {
        std::function<void()> woken;
        {
            std::lock_guard lock(mutex);
            if (handler())
                woken = wake;
        }
        if (woken)
            woken();
    }
};

MprisPlayerView::MprisPlayerView(QString playerName, QString connectionName, Reader reader)
    : reader_(std::move(reader))
    , connectionName_(std::move(connectionName))
    , state_(std::make_shared<State>(std::move(playerName)))
{
    // The bus layer needs the application object; without it every look reads the player.
    if (!QCoreApplication::instance())
        return;
    QDBusConnection bus = connectionName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_);
    if (!bus.isConnected())
        return;

    auto receiver = std::make_unique<SignalReceiver>();
    const std::shared_ptr<State> state = state_;
    receiver->propertiesChanged = [state](const QString& sender, const QVariantMap& changed,
                                          const QStringList& invalidated) {
        state->take([&] { return state->propertiesChanged(sender, changed, invalidated); });
    };
    receiver->seeked = [state](const QString& sender, qlonglong position) {
        state->take([&] { return state->seeked(sender, position); });
    };
    receiver->nameOwnerChanged = [state](const QString& name) {
        state->take([&] { return state->nameOwnerChanged(name); });
    };

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(u"MprisPlayerView"_s);
    receiver->moveToThread(thread_.get());
    thread_->start();
    const bool listening = subscribe(bus, receiver.get(), true);
    if (!listening)
        subscribe(bus, receiver.get(), false);
    receiver_ = std::move(receiver);
    std::lock_guard lock(state_->mutex);
    state_->listening = listening;
}

MprisPlayerView::~MprisPlayerView()
{
    const bool application = QCoreApplication::instance() != nullptr;
    if (receiver_ && application) {
        subscribe(connectionName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_),
                  receiver_.get(), false);
    }
    if (thread_) {
        thread_->quit();
        thread_->wait();
    }
    // After the application has gone the bus layer has too and must not be told of the
    // receiver's end; the process is ending, so it is left as it is.
    if (!application) {
        QObject* kept = receiver_.release();
#if defined(__SANITIZE_ADDRESS__)
        // Kept on purpose to the process's end: not a leak to report.
        __lsan_ignore_object(kept);
#endif
        static_cast<void>(kept);
    }
}

void MprisPlayerView::setRefreshInterval(std::chrono::milliseconds interval)
{
    std::lock_guard lock(state_->mutex);
    state_->refreshInterval = interval;
}

MprisPlayerView::Look MprisPlayerView::look()
{
    {
        std::lock_guard lock(state_->mutex);
        const Clock::time_point now = Clock::now();
        const bool fresh = state_->wake || now - state_->readAt < state_->refreshInterval;
        if (state_->listening && state_->known && !state_->stale && fresh)
            return state_->lookAt(now);
    }
    return read();
}

bool MprisPlayerView::setWake(std::function<void()> wake)
{
    std::lock_guard lock(state_->mutex);
    state_->wake = std::move(wake);
    return state_->listening;
}

MprisPlayerView::Look MprisPlayerView::read()
{
    State& state = *state_;
    QString name;
    QString owner;
    quint64 serial = 0;
    bool resolve = false;
    {
        std::lock_guard lock(state.mutex);
        name = state.busName;
        owner = state.owner;
        serial = state.serial;
        // Without a configured name the player that plays may change silently, and without the
        // signals so may the owner of the name.
        resolve = name.isEmpty() || state.playerName.isEmpty() || !state.listening;
    }
    if (resolve) {
        name = reader_.resolve();
        owner = name.isEmpty() ? QString() : reader_.owner(name);
        std::lock_guard lock(state.mutex);
        state.forget();
        if (name.isEmpty() || owner.isEmpty())
            return {};
        // Known from now on, so that the player's signals during the read count.
        state.busName = name;
        state.owner = owner;
    }

    const std::optional<QVariantMap> properties = reader_.properties(name);
    std::lock_guard lock(state.mutex);
    const Clock::time_point now = Clock::now();
    if (!properties) {
        // The player errs, hangs or has gone.
        return state.failedRead(name);
    }
    state.busName = name;
    state.owner = owner;
    state.setProperties(*properties, now);
    state.known = true;
    state.readAt = now;
    state.positionChecks = 0;
    state.stale = state.serial != serial;
    return state.lookAt(now);
}

MprisPlayerView::Look MprisPlayerView::check()
{
    State& state = *state_;
    QString name;
    quint64 serial = 0;
    {
        std::lock_guard lock(state.mutex);
        const bool positionOnly = reader_.position && state.listening && state.known && !state.stale && state.signalled
            && !state.busName.isEmpty() && state.positionChecks < positionChecksInARow;
        if (positionOnly)
            name = state.busName;
        serial = state.serial;
    }
    if (name.isEmpty())
        return read();

    const std::optional<qlonglong> microseconds = reader_.position(name);
    std::unique_lock lock(state.mutex);
    const Clock::time_point now = Clock::now();
    if (!microseconds) {
        return state.failedRead(name);
    }
    const bool untouched = state.serial == serial && state.known && !state.stale && state.busName == name;
    const double position = double(*microseconds) / 1e6;
    const bool jumped = untouched && std::abs(position - state.positionAt(now)) > untoldJump;
    if (!untouched || jumped) {
        lock.unlock();
        return read();
    }
    state.basePosition = position;
    state.baseAt = now;
    state.readAt = now;
    ++state.positionChecks;
    return state.lookAt(now);
}

std::optional<MprisTrack::Metadata> MprisPlayerView::toldMetadata()
{
    std::lock_guard lock(state_->mutex);
    if (!state_->listening || !state_->known || !state_->metadata || state_->busName.isEmpty())
        return std::nullopt;
    return MprisTrack::Metadata{state_->busName, *state_->metadata};
}

#include "MprisPlayerView.moc"
