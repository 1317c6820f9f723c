#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// What the artwork providers share: cutting pieces out of scraped text, building query values
// that cannot change the shape of an address, and the two kinds of request (a page as text, a
// cover as a JPEG picture).
class YVArtworkFetch {
public:
    // Piece k of the text cut at every occurrence of the marker (numbered from 0); none when
    // there is no piece k. Piece 0 always exists: without the marker it is the whole text.
    static std::optional<QString> piece(const QString& text, const QString& marker, int k);

    // "&amp;" -> " & ", "&quot;" -> " \" ", "&apos;" -> "'", in this order.
    static QString replaceEntities(QString text);

    // A query value for an address: "+" stays the word separator, every character other than
    // A-Z a-z 0-9 - . _ ~ is percent-encoded in UTF-8, so "&", "=", "#" in a title stay inside
    // their value.
    static QByteArray queryValue(const QString& value);

    // True when the id can stand as one path segment (and be split into two) without changing
    // the rest of the address: only A-Z a-z 0-9 - . _ ~, and never "." or ".." alone.
    static bool isPathSafeId(const QString& id);

    // GET of the address; the body decoded as UTF-8 when a 2xx answer arrived.
    static std::optional<QString> getText(const QByteArray& url);
    // GET of the address; the body decoded as a JPEG picture at its own size, refused when it is
    // not one, has zero width, or claims more pixels than ImageDecode allows.
    static std::optional<QImage> getCover(const QByteArray& url);
    static std::optional<QImage> decodeCover(const QByteArray& bytes);
    // True when the bytes hold a JPEG stream from its start marker to its end marker. The
    // decoder fills in a cut-off picture with grey and calls it a success, so a download that
    // broke off is caught here.
    static bool isCompleteJpeg(const QByteArray& bytes);

    // Time-out of every request: 20 s, or the setting "services/timeoutMs" (the one knob that
    // shortens every provider's requests, for tests).
    static int timeoutMs();
};
