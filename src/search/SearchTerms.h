#pragma once

#include <QString>
#include <optional>

// The search terms made from a title or an artist: what the providers put into their queries
// and what the validation compares.
namespace SearchTerms {

// Option bits of normalized.
enum Option {
    // Spaces become "+" from the start.
    PlusSeparated = 1,
    // Punctuation and "feat"-like words become spaces, runs of spaces shrink, spaces become "+".
    StripPunctuation = 2,
    // As StripPunctuation, after cutting the first bracketed parts, everything from "feat" or
    // "ft." on and "Single of the Week".
    StripAdditions = 4,
    // The spaces stay spaces.
    KeepSpaces = 8,
};

// The text in NFKC with "`" as "'", treated as the options say; none for none.
std::optional<QString> normalized(const std::optional<QString>& string, int options);

} // namespace SearchTerms
