#pragma once

#include <QString>
#include <QStringView>
#include <span>
#include <utility>

// Entities in text cut from web pages and service answers, in one place. Two ways, because the
// services differ: a value cut from an HTML attribute is decoded the way a browser reads it
// (every standard named entity and every decimal or hexadecimal reference, in one pass), while
// a service's body text gets exactly the replacements that service's reader is known to do,
// as an ordered list.
namespace HtmlEntities {

using Replacement = std::pair<QStringView, QStringView>;
using Replacements = std::span<const Replacement>;

// Each entry in turn replaces every occurrence of its first text by its second (exact,
// left to right), so the order of the list matters: "&amp;quot;" becomes "&quot;" after
// the first entry and then whatever the "&quot;" entry makes of it.
QString replace(QString text, Replacements replacements);

// "&amp;" -> " & ", "&quot;" -> " \" ", "&apos;" -> "'": the scraped sites' titles and
// artists (and Gasazip's lyrics), with "&" and "\"" spaced into words of their own.
extern const Replacements spacedText;
// "&amp;" -> "&", "&quot;" -> "\"", "&apos;" -> "'": the timed lines of Alsong and Gom.
extern const Replacements plainText;

// The value of an attribute as a browser reads it: every named entity of HTML 4 and
// "&apos;", and every "&#NNN;" / "&#xHHH;" reference, decoded in a single left-to-right
// pass ("&amp;lt;" is "&lt;", not "<"). A reference without its ";", with an unknown name,
// or naming no character (0, a surrogate, beyond U+10FFFF) stays as it is.
QString decodeAttribute(const QString& text);

} // namespace HtmlEntities
