#include "platform/PercentEncoding.h"

#include <QByteArrayList>
#include <QStringList>

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

bool keepsInUrl(unsigned char c)
{
    return isUnreserved(c) || QByteArrayView(":/?[]@!$&'()*+,;=").contains(static_cast<char>(c));
}

bool keepsInComponentAndDots(unsigned char c)
{
    return c != '.' && isUnreserved(c);
}

QByteArray escapeBytes(const QByteArray& bytes, bool (*keep)(unsigned char))
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (keep(u)) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 0x0F]);
        }
    }
    return out;
}

QByteArray escape(const QString& text, TextCodec::Encoding encoding, bool (*keep)(unsigned char))
{
    const std::optional<QByteArray> bytes = TextCodec::encode(text, encoding);
    return bytes ? escapeBytes(*bytes, keep) : QByteArray();
}

} // namespace

QByteArray PercentEncoding::encodeUrl(const QString& url, TextCodec::Encoding encoding)
{
    return escape(url, encoding, keepsInUrl);
}

QByteArray PercentEncoding::encodeComponent(const QString& value, TextCodec::Encoding encoding)
{
    return escape(value, encoding, isUnreserved);
}

QString PercentEncoding::encodeComponentAndDots(const QString& value)
{
    return QString::fromLatin1(escapeBytes(value.toUtf8(), keepsInComponentAndDots));
}

QByteArray PercentEncoding::queryValue(const QString& value)
{
    QByteArrayList words;
    for (const QString& word : value.split(u'+'))
        words.append(encodeComponent(word));
    return words.join('+');
}

std::optional<QByteArray> PercentEncoding::encodeUrlEscaping(const QString& text, QStringView escaped,
                                                             TextCodec::Encoding encoding)
{
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !escaped.contains(text.at(i)))
            continue;
        const QString part = text.mid(from, i - from);
        if (!part.isEmpty()) {
            const QByteArray encoded = encodeUrl(part, encoding);
            if (encoded.isEmpty())
                return std::nullopt;
            out += encoded;
        }
        if (i < text.size())
            out += '%' + QByteArray::number(text.at(i).unicode(), 16).toUpper().rightJustified(2, '0');
        from = i + 1;
    }
    return out;
}
