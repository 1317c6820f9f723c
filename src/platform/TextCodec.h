#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Strict text decoding and encoding with ICU: invalid or unmappable input gives none.
class TextCodec {
public:
    enum class Encoding { Utf8, Cp949, ShiftJis, EucJp };

    static std::optional<QString> decode(const QByteArray& bytes, Encoding encoding);
    static std::optional<QByteArray> encode(const QString& text, Encoding encoding);
    // Unicode normalisation form KC; an unpaired surrogate is kept as it is.
    static QString nfkc(const QString& text);
};
