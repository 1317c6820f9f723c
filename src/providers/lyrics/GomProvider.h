#pragma once

#include <QString>
#include <optional>

#include "platform/Http.h"
#include "search/Provider.h"

// The Gom lyrics service: a GET keyed by the fingerprint of an MP3 file, answered in code page
// 949 with the timed lines of that file. The answer carries no tags, so the record repeats the
// song's own title, artist and album.
class GomProvider : public Provider {
public:
    using Provider::Provider;

    // Bytes of the audio file that make up the fingerprint.
    static constexpr int fingerprintBytes = 102400;

    std::optional<Candidate> parse() override;

    static HttpRequest request(const QString& checksum);
    // Cuts a decoded answer into the result record (name, artist, album left for the caller);
    // none when it holds no lyrics.
    static std::optional<Candidate> parseAnswer(const QString& answer);
    // The whole answer as received: strict code page 949, then parseAnswer.
    static std::optional<Candidate> parseAnswerBytes(const QByteArray& body);
};
