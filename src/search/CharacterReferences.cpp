#include "search/CharacterReferences.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <climits>
#include <memory>

namespace {

// Compiled once; a compiled pattern may hand out matchers on any thread.
const icu::RegexPattern* referencePattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error{};
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(u"&#[0-9]+;"), 0, error, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

// The code point written by the digits of a reference, or -1 when it names no character
// (beyond U+10FFFF, or a lone surrogate). Reading stops growing once the value is too large,
// so a run of any length costs one pass.
char32_t codePointOf(const char16_t* digits, qsizetype length)
{
    qint64 value = 0;
    for (qsizetype i = 0; i < length; ++i) {
        value = value * 10 + (digits[i] - u'0');
        if (value > 0x10FFFF)
            return char32_t(-1);
    }
    if (value >= 0xD800 && value <= 0xDFFF)
        return char32_t(-1);
    return char32_t(value);
}

} // namespace

QString CharacterReferences::decode(const QString& string)
{
    const icu::RegexPattern* pattern = referencePattern();
    if (!pattern || string.size() > INT32_MAX || !string.contains(u"&#"))
        return string;
    // Read-only alias of the text: ICU counts in UTF-16 code units, as QString does.
    const icu::UnicodeString text(false, reinterpret_cast<const char16_t*>(string.utf16()), int32_t(string.size()));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher)
        return string;

    const char16_t* units = reinterpret_cast<const char16_t*>(string.utf16());
    QString result;
    result.reserve(string.size());
    qsizetype copied = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        // The match is "&#", the digits and ";".
        const char32_t codePoint = codePointOf(units + start + 2, end - start - 3);
        if (codePoint == char32_t(-1))
            continue;
        result.append(QStringView(units + copied, start - copied));
        result.append(QString::fromUcs4(&codePoint, 1));
        copied = end;
    }
    result.append(QStringView(units + copied, string.size() - copied));
    return result;
}
