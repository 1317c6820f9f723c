#pragma once

#include <QString>
#include <optional>

#include "platform/Http.h"
#include "search/Provider.h"

// The Alsong lyrics web service: a SOAP 1.2 request keyed by the fingerprint of the audio file,
// answered with the timed lyrics of that file. No validation: the answer belongs to the file.
class AlsongProvider : public Provider {
public:
    using Provider::Provider;

    // Bytes of the audio file that make up the fingerprint.
    static constexpr int fingerprintBytes = 163840;

    std::optional<Candidate> parse() override;

    // The envelope, one line, UTF-8.
    static QByteArray envelope(const QString& checksum);
    // The whole exchange for a fingerprint: address, method, headers, body, time-out.
    static HttpRequest request(const QString& checksum);
    // Cuts a decoded answer into the result record; none when it holds no lyrics.
    static std::optional<Candidate> parseAnswer(const QString& answer);
    // The whole answer as received: strict UTF-8, then parseAnswer.
    static std::optional<Candidate> parseAnswerBytes(const QByteArray& body);
};
