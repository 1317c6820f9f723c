#pragma once

// Turns fuzzer bytes into page text: bytes 1 to N stand for the markers a page parser looks
// for, so that the fuzzer reaches the entry cutting at once; every other byte is taken as UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

inline QString artworkFuzzText(const uint8_t* data, size_t size, const QStringList& markers)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte >= 1 && byte <= markers.size())
            bytes += markers[byte - 1].toUtf8();
        else
            bytes += char(byte);
    }
    return QString::fromUtf8(bytes);
}
