#pragma once

#include <QList>
#include <QString>

// How each network counts the length of a status, for the composer's choice between the full and
// the compact form, the post view's counter and the check before a post. Twitter, Yozm, Facebook
// and Me2day count UTF-16 code units. Mastodon counts grapheme clusters (what a reader sees as one
// character), every web address as 23 whatever its length, and a mention "@user@server" as
// "@user". Bluesky counts grapheme clusters (at most 300) and UTF-8 bytes (at most 3000).
namespace StatusLength {

// What Mastodon servers reserve for a web address unless their configuration says otherwise.
constexpr int mastodonCharactersPerLink = 23;
constexpr int mastodonMaxCharacters = 500;
constexpr int blueskyMaxGraphemes = 300;
constexpr int blueskyMaxBytes = 3000;

// A web address in a text: its start and length in UTF-16 code units.
struct Link {
    qsizetype start = 0;
    qsizetype length = 0;
};

// Every http or https address in the text, as the networks find them: from the scheme up to white
// space, without the punctuation that ends a sentence after it (".", ",", "!", "?", ":", ";",
// quotes) and without a closing bracket that opens nowhere in the address.
QList<Link> links(const QString& text);
// Every hashtag in the text outside its addresses: "#" after white space or at the start, then
// a word that is not all digits, without the punctuation that ends it; "#" included, at most 64
// graphemes after it.
QList<Link> hashtags(const QString& text);
// The number of grapheme clusters.
int graphemes(const QString& text);
// The length as a Mastodon server counts it, with the characters it reserves for an address.
int mastodonLength(const QString& text, int charactersPerLink = mastodonCharactersPerLink);
// The length of the text as the network counts it (the network's code), with its defaults.
int count(const QString& text, int social);
// The network's limit in its own count (the network's code itself for the four older ones).
int limit(int social);
// Whether the text is within every limit of the network (Bluesky: graphemes and bytes).
bool fits(const QString& text, int social);

} // namespace StatusLength
