#pragma once

#include <QByteArray>
#include <QString>

// Keyed archives as the older installations wrote them (NSKeyedArchiver property lists holding
// one string under a key), for the tests of the readers and of the login migration.
namespace KeyedArchives {

// The XML form; `mutableString` archives the text the way a mutable string is archived.
QByteArray xml(const QString& key, const QString& text, bool mutableString = false);
// The binary form of the same archive.
QByteArray binary(const QString& key, const QString& text);

} // namespace KeyedArchives
