/*
 * Turns the words lock and unlock into one blocking D-Bus call to the running window and maps the
 * result to an exit code. Both entry points go through setLocked, which first rejects stray
 * arguments, then checks that the service name is registered on the session bus, and only then
 * sends SetLocked with the wanted state. Nothing is kept between calls.
 */
#include "cli/LockCommand.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/CliText.h"
#include "platform/InstanceBus.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int exitDone = 0;
constexpr int exitNoWindow = 1;
// The window answers at once; a hung one must not hang the terminal for long.
constexpr int answerTimeoutMs = 5000;

using CliOutput::err;
using CliOutput::usageError;

int setLocked(const QString& command, const QStringList& words, bool locked)
{
    const CliArguments args(words, {}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), command);
    if (!args.positional().isEmpty())
        return usageError(CliText::tr("알 수 없는 인자입니다: %1").arg(args.positional().first()), command);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = InstanceBus::serviceName();
    // The order matters: interface() is null on a connection that is not open, so each test guards
    // the next. Asking for the registration first tells a window that is not running apart from
    // one that does not answer, and each gets its own message.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) {
        err(CliText::tr("yolvi-cli: 실행 중인 Yolvi 창이 없습니다."));
        return exitNoWindow;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, InstanceBus::objectPath.toString(),
                                                       InstanceBus::interfaceName.toString(), u"SetLocked"_s);
    call << locked;
    const QDBusMessage answer = bus.call(call, QDBus::Block, answerTimeoutMs);
    // An error reply and a wait longer than 5000 ms both arrive as something other than
    // ReplyMessage, so this one test covers them.
    if (answer.type() != QDBusMessage::ReplyMessage) {
        err(CliText::tr("yolvi-cli: Yolvi 창이 응답하지 않습니다: %1").arg(answer.errorMessage()));
        return exitNoWindow;
    }
    return exitDone;
}

} // namespace

namespace LockCommand {

int lock(const QStringList& words)
{
    return setLocked(u"lock"_s, words, true);
}

int unlock(const QStringList& words)
{
    return setLocked(u"unlock"_s, words, false);
}

QString help()
{
    return CliText::tr("사용법: yolvi-cli lock\n"
                       "       yolvi-cli unlock\n\n"
                       "lock: 실행 중인 Yolvi 창을 잠급니다. 잠긴 창은 모든 클릭을 아래에 있는 것으로 통과시킵니다.\n"
                       "unlock: 잠금을 풉니다 (트레이가 없는 데스크톱에서 잠긴 창을 푸는 방법입니다).\n"
                       "같은 설정 파일 (YOLVI_CONFIG) 의 창에 적용됩니다.\n\n"
                       "종료 코드: 0 성공, 1 실행 중인 창이 없거나 응답하지 않음, 2 사용법 오류.\n");
}

} // namespace LockCommand
