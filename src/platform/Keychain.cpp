#include "platform/Keychain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <functional>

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
                result = Lookup::Missing;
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
        });
    return removed;
}
