#pragma once

#include <QString>
#include <functional>

// Diagnostic lines to syslog(3). Tests install a sink to read them; yolvi-cli prints them where a
// lookup's refusals matter to its user. A line a person may read is made in the language in use
// (QCoreApplication::translate); the accounts' and the share panel's stay English.
namespace SystemLog {

void log(const QString& line);
// Replaces syslog with the sink; an empty function restores syslog.
void setSink(std::function<void(const QString&)> sink);

} // namespace SystemLog
