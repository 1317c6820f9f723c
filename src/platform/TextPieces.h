#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Cutting a text at its markers: how the providers read scraped pages and the share panel reads
// the sign-in pages. Pure functions; none means a marker was not there.
namespace TextPieces {

// Piece k of the text cut at every occurrence of the marker (numbered from 0), as a view into
// the text; none when there is no piece k. Piece 0 always exists: without the marker (or with
// an empty one) it is the whole text.
std::optional<QStringView> piece(QStringView text, QStringView marker, int k);
// The same as a copy.
std::optional<QString> piece(const QString& text, const QString& marker, int k);
// The same for a text that may be none (giving none), so that cuts chain.
std::optional<QString> piece(const std::optional<QString>& text, const QString& marker, int k);
// Piece 0 of (piece 1 of the text cut at open) cut at close: the text after the first open
// marker up to the next close marker, or to the end; none when the open marker is missing.
std::optional<QString> between(const QString& text, const QString& open, const QString& close);

} // namespace TextPieces
