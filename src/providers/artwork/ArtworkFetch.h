#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "core/Candidate.h"

class RequestMemo;

// The artwork providers' cover request: a GET whose answer must be a whole JPEG picture.
namespace ArtworkFetch {

// The accepted record with the cover of the address (asked through the provider's requests)
// as its artwork, decoded at its own size, and the bytes as fetched; none when the work is
// cancelled, the answer is no 2xx one, or decodeCover refuses it (the first accepted record
// decides, so nothing else is tried).
std::optional<Candidate> withCover(RequestMemo& requests, Candidate record, const QByteArray& url);
// The bytes as a JPEG picture; none when they are not a complete one, it has zero width, or
// it claims more pixels than ImageDecode allows.
std::optional<QImage> decodeCover(const QByteArray& bytes);
// True when the bytes hold a JPEG stream from its start marker to its end marker. The
// decoder fills in a cut-off picture with grey and calls it a success, so a download that
// broke off is caught here.
bool isCompleteJpeg(const QByteArray& bytes);

} // namespace ArtworkFetch
