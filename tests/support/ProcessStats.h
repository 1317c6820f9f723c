#pragma once

// What /proc tells about another process, for the benchmarks.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace ProcessStats {

// utime + stime of the process, in seconds.
inline double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The sum over the process's threads that run now of one field of their
// /proc/<pid>/task/<tid>/schedstat (0: the time on a CPU in nanoseconds, 2: the times put on a CPU).
inline qint64 schedstatSum(qint64 pid, int field)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    qint64 sum = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            sum += stat.readAll().trimmed().split(' ').value(field).toLongLong();
    }
    return sum;
}

// The time on a CPU of the process's threads that run now, in seconds, to the nanosecond (the
// first field of each /proc/<pid>/task/<tid>/schedstat): what utime + stime count in steps of
// a clock tick (10 ms), too coarse for a process that is idle for most of a minute. A thread that
// ends between two readings takes its time with it: compare threads() too.
inline double threadCpuSeconds(qint64 pid)
{
    return double(schedstatSum(pid, 0)) / 1e9;
}

// How many times the process's threads that run now have been put on a CPU (the third field of
// each /proc/<pid>/task/<tid>/schedstat): each wake-up of a thread counts at least once. A thread
// that ends between two readings takes its count with it: compare threads() too.
inline qint64 threadRuns(qint64 pid)
{
    return schedstatSum(pid, 2);
}

// The ids of the process's threads, sorted.
inline QStringList threads(qint64 pid)
{
    QStringList ids = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ids.sort();
    return ids;
}

// A field of /proc/<pid>/status ("VmRSS", "VmHWM", ...), as written there.
inline QByteArray statusField(qint64 pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// A field in kB, as statusField gives VmRSS and the like, in MB (of 1024 kB).
inline double megabytes(const QByteArray& field)
{
    return field.split(' ').first().toDouble() / 1024.0;
}

} // namespace ProcessStats
