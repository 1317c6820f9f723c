// Feeds arbitrary text to the decimal character-reference decoder and to the attribute-value
// decoder, read both as UTF-16 code units (lone surrogates included) and as UTF-8.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/Song.h"
#include "search/CharacterReferences.h"
#include "search/HtmlEntities.h"

namespace {

void check(const QString& input)
{
    const QString output = CharacterReferences::decode(input);
    // Decoding only ever shortens the text, and a text without references comes back as it is.
    if (output.size() > input.size())
        std::abort();
    if (!input.contains(QStringLiteral("&#")) && output != input)
        std::abort();
    // Every reference is longer than what it stands for, and without "&" nothing changes.
    const QString attribute = HtmlEntities::decodeAttribute(input);
    if (attribute.size() > input.size())
        std::abort();
    if (!input.contains(u'&') && attribute != input)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
