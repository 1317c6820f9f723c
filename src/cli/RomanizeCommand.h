#pragma once

#include <QString>
#include <QStringList>

// yolvi-cli romanize: the Latin reading of lyric lines, for scripts, by the window's Romanizer.
namespace RomanizeCommand {

// Runs the command with the words after "romanize" and gives its exit code.
int run(const QStringList& words);
// The command's help text.
QString help();

} // namespace RomanizeCommand
