#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The sharing commands of yolvi-cli: compose, login, share, logout.
namespace SocialCommands {

// Runs the command with the words after it when it is one of these and gives its exit code;
// none for any other command.
std::optional<int> run(const QString& command, const QStringList& words);
// The command's help text; none for any other command.
std::optional<QString> help(const QString& command);

} // namespace SocialCommands
