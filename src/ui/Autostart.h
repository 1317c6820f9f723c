#pragma once

#include <QString>

// The XDG autostart entry that starts Yolvi when the user logs in: a desktop entry named
// "org.yolvi.Yolvi.desktop" in the autostart folder of the user's configuration
// ($XDG_CONFIG_HOME/autostart, ~/.config/autostart by default).
namespace Autostart {

// Where the entry lives.
QString entryPath();
// True when the entry exists and is not switched off (Hidden=true or
// X-GNOME-Autostart-enabled=false, as desktops write when the user turns it off there).
bool enabled();
// Writes the entry (starting this program file) or removes it; false when that failed.
bool setEnabled(bool enabled);
// The entry's text for a program at the given path.
QByteArray entry(const QString& program);
// A path as one argument of a desktop entry's Exec line, quoted and escaped as the desktop
// entry rules ask, so that spaces, quotes or "$" in it cannot split or change the command.
QString execArgument(const QString& path);

} // namespace Autostart
