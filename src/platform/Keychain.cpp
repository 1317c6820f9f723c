#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <functional>
#include <optional>

#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

// The thread that runs every keychain job. The Secret Service answers arrive through the event
// loop of the thread that started the job; a thread of our own keeps that loop running while
// the caller waits, whatever thread the caller is.
struct KeychainThread {
    QThread thread;
    QObject context;
    std::atomic<bool> stopped = false;
};

KeychainThread* keychainThread()
{
    // Never deleted: the thread is stopped when the application object goes, and a QThread
    // may not be destroyed while it might still run.
    static KeychainThread* const instance = [] {
        auto* k = new KeychainThread;
        k->thread.setObjectName(u"keychain"_s);
        k->thread.start();
        k->context.moveToThread(&k->thread);
        qAddPostRoutine([] {
            KeychainThread* t = keychainThread();
            t->stopped = true;
            t->thread.quit();
            t->thread.wait();
        });
        return k;
    }();
    return instance;
}

QString serviceName()
{
    const QString configured = Settings::value(u"keychainService"_s).toString();
    return configured.isEmpty() ? u"Yolvi"_s : configured;
}

// The entries of the key as the Secret Service itself lists them, unlocked and locked ones apart;
// none when it does not answer. QtKeychain tells an entry of a locked keyring from a missing one
// only through its failed unlock, which some set-ups report as "not found": this tells them apart.
struct Entries {
    qsizetype unlocked = 0;
    qsizetype locked = 0;
};

std::optional<Entries> secretServiceEntries(const QString& key)
{
    using Attributes = QMap<QString, QString>;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                                                       u"org.freedesktop.Secret.Service"_s, u"SearchItems"_s);
    // The attributes QtKeychain gives its entries: the key as "user", the service as "server".
    call << QVariant::fromValue(Attributes{{u"user"_s, key}, {u"server"_s, serviceName()}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    const auto paths = [&](int i) { return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(i)).size(); };
    return Entries{paths(0), paths(1)};
}

// Makes the job on the keychain thread (QtKeychain jobs belong to the thread that made them),
// starts it, waits there for its end and hands it to `finish` before it goes.
template <typename JobType>
bool run(const QString& key, const std::function<void(JobType&)>& prepare, const std::function<void(JobType&)>& finish)
{
    if (!QCoreApplication::instance())
        return false;
    KeychainThread* k = keychainThread();
    if (k->stopped)
        return false;
    const QString service = serviceName();
    QSemaphore done;
    auto job = [&] {
        JobType j(service);
        j.setAutoDelete(false);
        j.setInsecureFallback(false);
        j.setKey(key);
        prepare(j);
        QEventLoop loop;
        QObject::connect(&j, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        j.start();
        loop.exec();
        finish(j);
        done.release();
    };
    if (QThread::currentThread() == &k->thread) {
        job();
        return true;
    }
    if (!QMetaObject::invokeMethod(&k->context, job, Qt::QueuedConnection))
        return false;
    done.acquire();
    return true;
}

} // namespace

Keychain::Lookup Keychain::read(const QString& key, QString* text)
{
    Lookup result = Lookup::Failed;
    const bool ran = run<QKeychain::ReadPasswordJob>(
        key, [](QKeychain::ReadPasswordJob&) {},
        [&](QKeychain::ReadPasswordJob& job) {
            if (job.error() == QKeychain::NoError) {
                result = Lookup::Found;
                if (text)
                    *text = job.textData();
            } else if (job.error() == QKeychain::EntryNotFound) {
                const std::optional<Entries> entries = secretServiceEntries(key);
                result = entries && entries->locked > 0 ? Lookup::Failed : Lookup::Missing;
            }
        });
    return ran ? result : Lookup::Failed;
}

bool Keychain::write(const QString& key, const QString& text)
{
    bool stored = false;
    run<QKeychain::WritePasswordJob>(
        key, [&](QKeychain::WritePasswordJob& job) { job.setTextData(text); },
        [&](QKeychain::WritePasswordJob& job) { stored = job.error() == QKeychain::NoError; });
    return stored;
}

bool Keychain::remove(const QString& key)
{
    bool removed = false;
    run<QKeychain::DeletePasswordJob>(
        key, [](QKeychain::DeletePasswordJob&) {},
        [&](QKeychain::DeletePasswordJob& job) {
            removed = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
            // An entry of a locked keyring may be reported gone while it stays.
            const std::optional<Entries> entries = removed ? secretServiceEntries(key) : std::nullopt;
            if (entries && entries->unlocked + entries->locked > 0)
                removed = false;
        });
    return removed;
}
