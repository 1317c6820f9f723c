/*
 * Writes timestamped lines to standard error for a reader outside the program. The three reporting
 * functions do nothing unless enabled() holds; otherwise each builds one line, writes it in a
 * single call and flushes it.
 */
#include "ui/Trace.h"

#include <QByteArray>
#include <cstdio>
#include <ctime>

bool Trace::enabled()
{
    // Read at the first call and kept, so later changes of the variable have no effect.
    static const bool on = qgetenv("YOLVI_TRACE") == "1";
    return on;
}

double Trace::monotonicSeconds()
{
    // This clock does not jump when the system time is set, so differences between lines stay
    // meaningful.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

namespace {

QByteArray escaped(const QString& text)
{
    QByteArray escaped;
    const QByteArray utf8 = text.toUtf8();
    escaped.reserve(utf8.size());
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // higher and cannot match these three.
    for (const char c : utf8) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

void write(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QByteArray Trace::line(double seconds, int label, const QString& text)
{
    return "yolvi-trace " + QByteArray::number(seconds, 'f', 6) + " infoText" + QByteArray::number(label) + ' '
        + escaped(text);
}

void Trace::labelChanged(int label, const QString& text)
{
    if (!enabled())
        return;
    write(line(monotonicSeconds(), label, text));
}

void Trace::panelChanged(const QString& text)
{
    if (!enabled())
        return;
    write("yolvi-trace " + QByteArray::number(monotonicSeconds(), 'f', 6) + " panel " + escaped(text));
}

void Trace::event(const char* name)
{
    if (!enabled())
        return;
    // The name is written unescaped, so it must not hold a line break.
    const QByteArray out = "yolvi-event " + QByteArray::number(monotonicSeconds(), 'f', 6) + ' ' + name + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}
