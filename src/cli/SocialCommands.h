#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The sharing commands of yolvi-cli: compose, login, share, logout.
namespace SocialCommands {

// Runs the command when it is one of these (its help too, for "--help" or "-h" among the
// words) and gives its exit code; none for any other command.
std::optional<int> run(const QString& command, const QStringList& words);

} // namespace SocialCommands
