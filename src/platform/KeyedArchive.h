#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the keyed archives (Apple's NSKeyedArchiver property lists, binary or XML) that older
// installations left in the settings for their stored logins.
namespace KeyedArchive {

// The text archived under the key at the top of the archive; none when the data is not a
// keyed archive or holds no text under that key. Any input is safe.
std::optional<QString> text(const QByteArray& archive, const QString& key);

} // namespace KeyedArchive
