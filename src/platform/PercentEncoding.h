#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

#include "platform/TextCodec.h"

// Percent-encoding of addresses and their values, in one place for every layer. The digits are
// upper-case hexadecimal; the text is encoded in the given encoding first.
namespace PercentEncoding {

// A whole URL text: every byte that may not stand in an address (spaces, controls, non-ASCII,
// quotes, angle brackets, "%", "#", ...) is escaped, while the characters that give an address
// its shape ("+", "&", "=", "?", "/", ":" and the other reserved ones) stay. An empty array when
// the text cannot be encoded.
QByteArray encodeUrl(const QString& url, TextCodec::Encoding encoding = TextCodec::Encoding::Utf8);
// One value, so that it cannot change the shape of the address it is put into: everything but
// the unreserved characters (A-Z a-z 0-9 - . _ ~) is escaped. An empty array when the text
// cannot be encoded.
QByteArray encodeComponent(const QString& value, TextCodec::Encoding encoding = TextCodec::Encoding::Utf8);
// The UTF-8 bytes of every character except A-Z, a-z, 0-9, "-", "_", "~" escaped: like
// encodeComponent, but "." becomes "%2E" too.
QString encodeComponentAndDots(const QString& value);
// A query value for an address: "+" stays the word separator, every other character but the
// unreserved ones is escaped in UTF-8, so "&", "=", "#" in a title stay inside their value.
QByteArray queryValue(const QString& value);
// A piece of an address encoded like encodeUrl, with every character of `escaped` escaped too,
// so that a value cannot give the address a new shape. None when the text cannot be encoded.
std::optional<QByteArray> encodeUrlEscaping(const QString& text, QStringView escaped,
                                            TextCodec::Encoding encoding = TextCodec::Encoding::Utf8);

} // namespace PercentEncoding
