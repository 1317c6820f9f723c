// libFuzzer target: the search-term normalisation on arbitrary UTF-16 text (unpaired surrogates
// included) with every options value, checking what every result must satisfy.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Song.h"

#include "search/SearchTerms.h"

namespace {

bool isBlanked(QChar c)
{
    static const QString blanked = QStringLiteral("':/?#[]@!$&\u2019()*-,;=.");
    return blanked.contains(c);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int options = data[0] & 15;
    QString text(static_cast<qsizetype>((size - 1) / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data + 1, static_cast<size_t>(text.size()) * 2);

    const std::optional<QString> result = SearchTerms::normalized(text, options);
    check(result.has_value());
    check(!result->contains(u'`'));
    if (options & (SearchTerms::StripPunctuation | SearchTerms::StripAdditions)) {
        for (QChar c : *result)
            check(!isBlanked(c));
        if (options & SearchTerms::KeepSpaces)
            check(!result->contains(u'+'));
        else
            check(!result->contains(u' '));
    }
    if (options & SearchTerms::StripAdditions)
        check(!result->contains(u"feat") && !result->contains(u"ft."));
    // The operation works on its own copy.
    const QString again(text);
    check(SearchTerms::normalized(again, options) == result);
    return 0;
}
