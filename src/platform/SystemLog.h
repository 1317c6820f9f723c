#pragma once

#include <QString>
#include <functional>

// English diagnostic lines to syslog(3). Tests install a sink to read them.
namespace SystemLog {

void log(const QString& line);
// Replaces syslog with the sink; an empty function restores syslog.
void setSink(std::function<void(const QString&)> sink);

} // namespace SystemLog
