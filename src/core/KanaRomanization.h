#pragma once

#include <QString>
#include <QStringView>

// Kana in Latin letters by Hepburn, as lyrics are usually written out: long vowels spelled as
// the kana spell them (とうきょう toukyou, おおきい ookii; the katakana mark ー repeats the vowel,
// ラーメン raamen), a small っ doubles the next consonant (まっちゃ matcha), ん is n everywhere
// (しんぶん shinbun) and n' before a vowel or y (れんあい ren'ai). Hiragana and katakana alike,
// with the katakana combinations of loanwords (ファ fa, ティ ti, ヴァ va). Lower case.
namespace KanaRomanization {

// True for a hiragana or katakana letter or the long-vowel mark.
bool isKana(char16_t c);

// The Hepburn of text in kana; any character that is not kana is copied as it is.
QString hepburn(QStringView kana);

} // namespace KanaRomanization
