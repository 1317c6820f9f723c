#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// File names as Linux has them: any bytes but '/' and NUL, not necessarily UTF-8. Qt decodes
// names as UTF-8 and turns the bytes that are not into U+FFFD, after which the file cannot be
// named again. decode() keeps valid UTF-8 exactly as Qt does and maps every other byte to the
// unpaired surrogate U+DC80 + byte; encode() reverses it, so every name round-trips.
// Paths that may come from outside (arguments, tags) go through these instead of
// QFile::encodeName/decodeName, and are opened with open() rather than QFile's own.
namespace FileName {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& name);

// The path made absolute against the working folder (lexically, links are not resolved).
QString absolute(const QString& path);
// True when the path names a regular file (following links).
bool isFile(const QString& path);
// Opens the path into the unopened file; for writing, creates or truncates it (mode 0666 less
// the umask). False with errno set when it cannot.
bool open(QFile& file, const QString& path, QIODevice::OpenMode mode);

} // namespace FileName
