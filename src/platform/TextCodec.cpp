/*
 * Converts between bytes in a named encoding and QString through ICU, and normalises text.
 * decode() and encode() each open their own strict converter, convert into a buffer sized by
 * estimate, retry once if it was too small, and trim the result to the length ICU reports. No
 * state is shared between calls. Failure gives none, except in nfkc(), which hands back its input.
 */
#include "platform/TextCodec.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>

namespace {

// The ICU converters that match what the services' pages really use: CP949 is Windows'
// Unified Hangul Code (EUC-KR plus the extended syllables), and Shift_JIS is the Windows
// variant (0x5C is a backslash, NEC and IBM extensions included).
const char* converterName(TextCodec::Encoding encoding)
{
    switch (encoding) {
    case TextCodec::Encoding::Utf8:
        return "UTF-8";
    case TextCodec::Encoding::Cp949:
        return "windows-949-2000";
    case TextCodec::Encoding::ShiftJis:
        return "ibm-943_P15A-2003";
    case TextCodec::Encoding::EucJp:
        return "euc-jp-2007";
    }
    return nullptr;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first invalid or unmappable sequence instead of substituting.
Converter openStrict(TextCodec::Encoding encoding)
{
    const char* name = converterName(encoding);
    if (!name)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Owned from the start, so the early returns below close it.
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter)
        return {};
    // ICU's default callbacks would put substitute characters in place of bad input and report
    // success. decode() relies on the first setting, encode() on the second. An ICU call does
    // nothing when status already holds a failure, so one check after both is enough.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return converter;
}

// ICU counts lengths in int32_t. A quarter of its maximum is 536870911, so the doubled size in
// decode() comes to at most 1073741824 and still fits.
constexpr qsizetype maxLength = std::numeric_limits<int32_t>::max() / 4;

} // namespace

std::optional<QString> TextCodec::decode(const QByteArray& bytes, Encoding encoding)
{
    if (bytes.size() > maxLength)
        return std::nullopt;
    Converter converter = openStrict(encoding);
    if (!converter)
        return std::nullopt;
    const auto length = static_cast<int32_t>(bytes.size());
    // Two UTF-16 units per byte plus two spare: 3 bytes get room for 8 units.
    QString text(length * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                     static_cast<int32_t>(text.size()), bytes.constData(), length, &status);
    // On overflow ICU still returns the full length needed, without the terminator, hence the one
    // extra unit. The status must be cleared, or the second call would return at once.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        ucnv_reset(converter.get());
        text.resize(produced + 1);
        status = U_ZERO_ERROR;
        produced = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                 static_cast<int32_t>(text.size()), bytes.constData(), length, &status);
    }
    // Invalid or cut-off input also ends up here, since the stop callback leaves its error in
    // status.
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(produced);
    return text;
}

std::optional<QByteArray> TextCodec::encode(const QString& text, Encoding encoding)
{
    if (text.size() > maxLength)
        return std::nullopt;
    Converter converter = openStrict(encoding);
    if (!converter)
        return std::nullopt;
    const auto length = static_cast<int32_t>(text.size());
    // The macro gives ICU's upper bound for this many UTF-16 units in this converter; the extra
    // byte is for the terminator.
    QByteArray bytes(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter.get())) + 1,
                     Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t produced = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                       reinterpret_cast<const UChar*>(text.utf16()), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        ucnv_reset(converter.get());
        bytes.resize(produced + 1);
        status = U_ZERO_ERROR;
        produced = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                   reinterpret_cast<const UChar*>(text.utf16()), length, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // Cuts off the unused room and the terminator.
    bytes.resize(produced);
    return bytes;
}

// Text that is too long or that ICU fails on comes back unchanged, so a caller cannot tell this
// from text that was already normalised.
QString TextCodec::nfkc(const QString& text)
{
    if (text.size() > maxLength)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || !normalizer)
        return text;
    const icu::UnicodeString source(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return text;
    // The buffer need not end in a null, so the length is passed along; the copy outlives the
    // local ICU string.
    return QString(reinterpret_cast<const QChar*>(normalized.getBuffer()), normalized.length());
}
