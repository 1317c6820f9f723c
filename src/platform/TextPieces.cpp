/*
 * Finds a piece by searching forward for markers. The view overload does the work; the QString
 * ones copy its result, and between() chains two cuts.
 */
#include "platform/TextPieces.h"

std::optional<QStringView> TextPieces::piece(QStringView text, QStringView marker, int k)
{
    if (k < 0 || marker.isEmpty())
        return k == 0 ? std::optional<QStringView>(text) : std::nullopt;
    qsizetype start = 0;
    // Each pass steps over one marker. For "a-b-c" cut at "-" with k 1, start becomes 2, end is 3
    // and the piece is "b".
    for (int i = 0; i < k; ++i) {
        const qsizetype found = text.indexOf(marker, start);
        if (found < 0)
            return std::nullopt;
        start = found + marker.size();
    }
    const qsizetype end = text.indexOf(marker, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

std::optional<QString> TextPieces::piece(const QString& text, const QString& marker, int k)
{
    const std::optional<QStringView> found = piece(QStringView(text), QStringView(marker), k);
    return found ? std::optional<QString>(found->toString()) : std::nullopt;
}

std::optional<QString> TextPieces::piece(const std::optional<QString>& text, const QString& marker, int k)
{
    return text ? piece(*text, marker, k) : std::nullopt;
}

std::optional<QString> TextPieces::between(const QString& text, const QString& open, const QString& close)
{
    // A missing open marker gives none, which the optional overload passes on.
    return piece(piece(text, open, 1), close, 0);
}
