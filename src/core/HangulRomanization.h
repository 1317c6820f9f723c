#pragma once

#include <QString>
#include <QStringView>

// Korean in Latin letters by the Revised Romanization of Korean, as it is pronounced: the
// sound changes between the syllables of a word are applied (liaison, palatalization,
// nasalization, liquidization, aspiration with ㅎ), tensification is not written, and every
// syllable is taken apart arithmetically from its code point in the Hangul syllables block.
namespace HangulRomanization {

// True for a precomposed Hangul syllable (U+AC00 to U+D7A3).
bool isSyllable(char16_t c);

// The romanization of one word: a run of Hangul syllables without spaces (any other character
// in it ends the sound changes there and is copied as it is). Lower case.
QString romanizeWord(QStringView word);

} // namespace HangulRomanization
