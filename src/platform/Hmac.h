#pragma once

#include <QByteArray>
#include <QString>

// Keyed digests and their text form, for the signed requests of the sharing networks.
namespace Hmac {

// HMAC-SHA1 of the message under the key (20 bytes).
QByteArray sha1(const QByteArray& key, const QByteArray& message);
// HMAC-SHA1 of the text's UTF-8 bytes with the key's UTF-8 bytes, in base64 (28 characters).
QString sha1Base64(const QString& text, const QString& key);
// Standard base64 (RFC 4648 alphabet, "=" padding), without line breaks.
QString base64(const QByteArray& data);

} // namespace Hmac
