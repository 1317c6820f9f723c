#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Strict text decoding and encoding with ICU: invalid or unmappable input gives none.
namespace TextCodec {

enum class Encoding { Utf8, Cp949, ShiftJis, EucJp };

std::optional<QString> decode(const QByteArray& bytes, Encoding encoding);
std::optional<QByteArray> encode(const QString& text, Encoding encoding);
// Unicode normalisation form KC; an unpaired surrogate is kept as it is.
QString nfkc(const QString& text);

} // namespace TextCodec
