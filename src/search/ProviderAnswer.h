#pragma once

#include <QString>
#include <optional>

#include "core/Candidate.h"

// What one provider's search came to: the candidate it found, or why there is none.
struct ProviderAnswer {
    std::optional<Candidate> candidate;
    // Why no candidate came, in a few words of English; empty when one came or the provider did
    // not say. A reason never holds a secret: no key, no token, no address with its query.
    QString reason;
};
