#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The audio fingerprint by which the two synced-lyrics services look a file up.
namespace Fingerprint {

// The MD5 (lower-case hexadecimal) of bytesLength bytes of the local regular file, taken where
// the services take them (for a tagged MP3, from its first audio frame); none for any other
// address, a file too short for the rule of its kind, or one that cannot be read.
std::optional<QString> md5OfFile(const QUrl& location, int bytesLength);

} // namespace Fingerprint
