#pragma once

#include <QString>

// Decimal character references («&#44032;») in scraped text, turned into the characters they
// stand for with the ICU regular-expression engine.
namespace CharacterReferences {

// Every "&#NNN;" that names a character replaced by it; one that names none (beyond U+10FFFF,
// a lone surrogate) stays as it is.
QString decode(const QString& string);

} // namespace CharacterReferences
