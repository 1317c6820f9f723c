/*
 * Puts the application on the session bus so that one instance holds its name and others can steer
 * it. claim exports this object and then requests the service name; a start that gets AlreadyTaken
 * can use showRunningInstance to call Show on the holder instead. With YOLVI_CONFIG set the
 * service name depends on the settings file, so instances with different settings do not meet. The
 * slots and properties forward to the delegate.
 */
#include "ui/YolviBusInterface.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>

#include "platform/Settings.h"
#include "ui/YolviAppDelegate.h"

using namespace Qt::StringLiterals;

const QString YolviBusInterface::objectPath = u"/org/yolvi/Yolvi"_s;
const QString YolviBusInterface::interfaceName = u"org.yolvi.Yolvi"_s;

namespace {

// A hand-over call answers at once; a hung instance must not hang the second start for long.
constexpr int handOverTimeoutMs = 3000;

} // namespace

QString YolviBusInterface::serviceName()
{
    if (qEnvironmentVariableIsEmpty("YOLVI_CONFIG"))
        return interfaceName;
    return serviceNameFor(Settings::fileName());
}

QString YolviBusInterface::serviceNameFor(const QString& settingsFile)
{
    const QString path = QFileInfo(settingsFile).absoluteFilePath();
    // Twelve hex digits stand for the path, since its slashes are not allowed in a bus name. The s
    // in front of them matters too: an element of a well-known name may not start with a digit,
    // which a digest can.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return interfaceName + u".s"_s + QString::fromLatin1(digest);
}

YolviBusInterface::YolviBusInterface(YolviAppDelegate& delegate, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
{
}

YolviBusInterface::~YolviBusInterface()
{
    // Only a successful claim leaves something to undo; after AlreadyTaken the name belongs to
    // another process, and claim has withdrawn the object itself.
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName());
    bus.unregisterObject(objectPath);
}

YolviBusInterface::Claim YolviBusInterface::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::NoBus;
    // The object first: a second start that finds the name can call it at once.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableProperties))
        return Claim::NoBus;
    // DontQueueService turns a taken name into an immediate refusal instead of a place in the
    // waiting line, and DontAllowReplacement keeps a later start from taking the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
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

bool YolviBusInterface::showRunningInstance()
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath, interfaceName, u"Show"_s);
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, handOverTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool YolviBusInterface::visible() const
{
    return delegate_.windowShown();
}

void YolviBusInterface::Show()
{
    delegate_.applicationWillUnhide();
}

void YolviBusInterface::Hide()
{
    delegate_.applicationWillHide();
}

void YolviBusInterface::ToggleSearchPanel()
{
    delegate_.toggleSearchPanel();
}

void YolviBusInterface::Quit()
{
    delegate_.quitMenuAction();
}

int YolviBusInterface::offset() const
{
    return delegate_.offset();
}

int YolviBusInterface::ShiftOffset(int milliseconds)
{
    return delegate_.shiftOffset(milliseconds);
}

int YolviBusInterface::ResetOffset()
{
    return delegate_.resetOffset();
}
