/*
 * Carries session bus calls to the application controller and settles which process is the running
 * instance. The instance's object goes onto the bus in claim(), and from then on its slots and
 * properties hand each request straight to Application, keeping no state of their own. A process
 * that finds the name taken can use showRunningInstance() to reach the owner instead. The flag
 * registered_ links claim() with the destructor, which clears the bus only after a successful
 * claim.
 */
#include "ui/BusInterface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "platform/InstanceBus.h"
#include "ui/Application.h"

using namespace Qt::StringLiterals;

// Filled during static initialization, so a static initializer in another source file cannot count
// on them.
const QString BusInterface::objectPath = InstanceBus::objectPath.toString();
const QString BusInterface::interfaceName = InstanceBus::interfaceName.toString();

namespace {

// A hand-over call answers at once; a hung instance must not hang the second start for long.
constexpr int handOverTimeoutMs = 3000;

} // namespace

QString BusInterface::serviceName()
{
    return InstanceBus::serviceName();
}

QString BusInterface::serviceNameFor(const QString& settingsFile)
{
    return InstanceBus::serviceNameFor(settingsFile);
}

BusInterface::BusInterface(Application& application, QObject* parent)
    : QObject(parent)
    , application_(application)
{
}

BusInterface::~BusInterface()
{
    // A failed claim() has already taken its object off again, so there is nothing left to undo.
    // Otherwise the name goes first, the reverse of claim(), so no caller finds the name without
    // its object.
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName());
    bus.unregisterObject(objectPath);
}

BusInterface::Claim BusInterface::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The object first: a second start that finds the name can call it at once.
    if (!bus.registerObject(objectPath, this,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties))
        return Claim::NoBus;
    // Without DontQueueService a losing process would wait in line and inherit the name later;
    // this way it learns at once that it lost. DontAllowReplacement keeps a later process from
    // taking the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply means the bus call itself failed, which says nothing about another owner,
    // hence NoBus and not AlreadyTaken.
    if (!reply.isValid()) {
        bus.unregisterObject(objectPath);
        return Claim::NoBus;
    }
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(objectPath);
        return Claim::AlreadyTaken;
    }
    registered_ = true;
    return Claim::Claimed;
}

bool BusInterface::showRunningInstance()
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath, interfaceName, u"Show"_s);
    // Blocks the caller until the answer or the timeout. Show() returns no value, so only the
    // message type counts: an error or a timeout arrives as another type and gives false.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, handOverTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool BusInterface::visible() const
{
    return application_.windowShown();
}

void BusInterface::Show()
{
    // A second start asks this: a locked window comes back usable, so it is never a trap.
    application_.setLocked(false);
    application_.showWindow();
}

bool BusInterface::locked() const
{
    return application_.isLocked();
}

void BusInterface::SetLocked(bool locked)
{
    // Locks directly, without the question askToLock() puts first where there is no tray.
    application_.setLocked(locked);
}

void BusInterface::Hide()
{
    application_.hideWindow();
}

void BusInterface::ToggleSearchPanel()
{
    application_.toggleSearchPanel();
}

void BusInterface::Quit()
{
    application_.quit();
}

int BusInterface::offset() const
{
    return application_.offset();
}

int BusInterface::ShiftOffset(int milliseconds)
{
    return application_.shiftOffset(milliseconds);
}

int BusInterface::ResetOffset()
{
    return application_.resetOffset();
}

bool BusInterface::MarkLyricsWrong()
{
    return application_.markLyricsWrong();
}
