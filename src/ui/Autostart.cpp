#include "ui/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString Autostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart/org.yolvi.Yolvi.desktop"_s;
}

bool Autostart::enabled()
{
    const QString path = entryPath();
    if (!QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

QString Autostart::execArgument(const QString& path)
{
    // Inside double quotes the Exec rules reserve " ` $ and \, each escaped with a backslash;
    // the whole value then escapes every backslash once more as a desktop entry string.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // A "%" would be read as a field code.
    quoted.replace(u"%"_s, u"%%"_s);
    quoted = u'"' + quoted + u'"';
    return quoted.replace(u"\\"_s, u"\\\\"_s);
}

QByteArray Autostart::entry(const QString& program)
{
    QString text = u"[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Yolvi\n"
                   "Comment=Synced lyrics of the playing song\n"
                   "Comment[ko]=재생 중인 노래의 싱크 가사\n"
                   "Icon=org.yolvi.Yolvi\n"
                   "Terminal=false\n"
                   "X-GNOME-Autostart-enabled=true\n"
                   "Exec="_s;
    // A line break in the path would end the line: no entry is better than a wrong one.
    if (program.contains(u'\n') || program.contains(u'\r'))
        return {};
    text += execArgument(program) + u'\n';
    return text.toUtf8();
}

bool Autostart::setEnabled(bool on)
{
    const QString path = entryPath();
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);
    const QByteArray text = entry(QCoreApplication::applicationFilePath());
    if (text.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}
