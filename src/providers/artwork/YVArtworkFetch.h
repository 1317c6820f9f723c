#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "core/YVResult.h"

// The artwork providers' cover request: a GET whose answer must be a whole JPEG picture.
class YVArtworkFetch {
public:
    // GET of the address; the body decoded as a JPEG picture at its own size, refused when it is
    // not one, has zero width, or claims more pixels than ImageDecode allows.
    static std::optional<QImage> getCover(const QByteArray& url);
    // The accepted record with the cover of the address as its artwork; none when the work is
    // cancelled or no cover comes back (the first accepted record decides, so nothing else is tried).
    static std::optional<YVResult> withCover(YVResult record, const QByteArray& url);
    static std::optional<QImage> decodeCover(const QByteArray& bytes);
    // True when the bytes hold a JPEG stream from its start marker to its end marker. The
    // decoder fills in a cut-off picture with grey and calls it a success, so a download that
    // broke off is caught here.
    static bool isCompleteJpeg(const QByteArray& bytes);
};
