/*
 * Computes HMAC-SHA1 through OpenSSL and turns digests into base64 text, the one-step form passing
 * the raw digest straight to the encoder.
 */
#include "platform/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

QByteArray Hmac::sha1(const QByteArray& key, const QByteArray& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
         size_t(message.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QString Hmac::sha1Base64(const QString& text, const QString& key)
{
    // The key comes second here but first in sha1.
    return base64(sha1(key.toUtf8(), text.toUtf8()));
}

QString Hmac::base64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64Encoding));
}
