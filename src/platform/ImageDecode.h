#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// Decodes pictures from untrusted bytes. A picture whose header claims more than
// maxSide x maxSide pixels is refused before any pixel is decoded.
namespace ImageDecode {

inline constexpr int maxSide = 8192;

// format: "jpeg", "png", ... or nullptr to let the reader guess from the bytes.
std::optional<QImage> decode(const QByteArray& bytes, const char* format = nullptr);

} // namespace ImageDecode
