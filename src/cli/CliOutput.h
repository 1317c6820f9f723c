#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

#include "cli/CliText.h"

// What every yolvi-cli command prints: results on standard output (UTF-8, flushed at once so
// that a follower's lines show as they come), messages on standard error, and the usage error
// with the pointer to the command's help (exit 2).
namespace CliOutput {

constexpr int exitUsage = 2;

inline void out(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

inline void err(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

inline int usageError(const QString& message, const QString& command)
{
    err(QStringLiteral("yolvi-cli: ") + message);
    err(command.isEmpty() ? CliText::tr("도움말: yolvi-cli --help")
                          : CliText::tr("도움말: yolvi-cli %1 --help").arg(command));
    return exitUsage;
}

} // namespace CliOutput
