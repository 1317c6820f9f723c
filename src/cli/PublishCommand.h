#pragma once

#include <QString>
#include <QStringList>

// yolvi-cli publish FILE [LRC]: gives the timed lyrics of an audio file to the open lyrics
// database LRCLIB, after showing what is sent and asking (unless --yes).
namespace PublishCommand {

extern const QString name;
QString help();

// Runs the command with the words after its name; gives the exit code.
int run(const QStringList& words);

} // namespace PublishCommand
