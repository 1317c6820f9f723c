/*
 * Measures a status by each network's own rules and finds the web addresses and hashtags in it.
 * The address ranges from links() feed both hashtags() and mastodonLength(), while fits() weighs
 * count() against limit() and adds a byte check for Bluesky. Each call works from the text alone;
 * only the compiled patterns persist between calls.
 */
#include "social/StatusLength.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

namespace {

bool endsSentence(QChar c)
{
    return QStringView(u".,!?:;'\"").contains(c);
}

// The address without what only follows it: sentence punctuation, or a ")" or "]" that closes a
// bracket opened before the address.
qsizetype trimmedLength(QStringView address)
{
    qsizetype length = address.size();
    while (length > 0) {
        const QChar last = address.at(length - 1);
        if (endsSentence(last)) {
            --length;
            continue;
        }
        if (last == u')' || last == u']') {
            const QChar open = last == u')' ? u'(' : u'[';
            const QStringView inside = address.left(length);
            if (inside.count(open) < inside.count(last)) {
                --length;
                continue;
            }
        }
        break;
    }
    return length;
}

} // namespace

QList<StatusLength::Link> StatusLength::links(const QString& text)
{
    // The scheme must start a word: "xhttps://" is no address.
    static const QRegularExpression address(u"(?<![\\w/])https?://[^\\s<>\"]+"_s,
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    QList<Link> found;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype length = trimmedLength(match.capturedView());
        // A scheme alone, or with a host of nothing but punctuation, is not an address.
        const QStringView kept = match.capturedView().left(length);
        const qsizetype hostStart = kept.indexOf(u"://"_s) + 3;
        if (hostStart < kept.size())
            found.append({match.capturedStart(), length});
    }
    return found;
}

QList<StatusLength::Link> StatusLength::hashtags(const QString& text)
{
    static const QRegularExpression tag(u"(?<!\\S)[#\uFF03](\\S+)"_s, QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression trailing(u"\\p{P}+$"_s, QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression digits(u"^\\d+$"_s, QRegularExpression::UseUnicodePropertiesOption);
    const QList<Link> addresses = links(text);
    QList<Link> found;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString word = match.captured(1);
        // Must come before the checks below: "#2024!" becomes "2024" and is refused as all digits,
        // and "#!!" becomes empty.
        word.remove(trailing);
        const qsizetype start = match.capturedStart();
        const bool inAddress = std::any_of(addresses.begin(), addresses.end(), [&](const Link& link) {
            return start >= link.start && start < link.start + link.length;
        });
        if (word.isEmpty() || digits.match(word).hasMatch() || graphemes(word) > 64 || inAddress)
            continue;
        // The 1 is the sign that the capture leaves out: "#song!" at 0 gives start 0, length 5.
        found.append({start, word.size() + 1});
    }
    return found;
}

int StatusLength::graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0, so each boundary reached closes one cluster, the text's end
    // included. Past the end it returns -1, which makes empty text count 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int StatusLength::mastodonLength(const QString& text, int charactersPerLink)
{
    // A mention counts with its user name only: the server's part is not the author's text.
    static const QRegularExpression mention(u"(?<![=/\\w])@(\\w+)@[\\w.-]+\\w"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    QString countable;
    qsizetype from = 0;
    for (const Link& link : links(text)) {
        countable += text.mid(from, link.start - from) + QString(charactersPerLink, u'x');
        from = link.start + link.length;
    }
    countable += text.mid(from);
    countable.replace(mention, u"@\\1"_s);
    return graphemes(countable);
}

int StatusLength::count(const QString& text, int social)
{
    switch (social) {
    case SocialMastodon:
        return mastodonLength(text);
    case SocialBluesky:
        return graphemes(text);
    default:
        return int(text.size());
    }
}

int StatusLength::limit(int social)
{
    switch (social) {
    case SocialMastodon:
        return mastodonMaxCharacters;
    case SocialBluesky:
        return blueskyMaxGraphemes;
    default:
        // Code 150 therefore allows 150 UTF-16 units; an unknown code is likewise its own limit.
        return social;
    }
}

bool StatusLength::fits(const QString& text, int social)
{
    if (count(text, social) > limit(social))
        return false;
    // Graphemes alone do not bound the bytes: 300 family emoji of 25 bytes each pass the first
    // check but take 7500 bytes.
    return social != SocialBluesky || text.toUtf8().size() <= blueskyMaxBytes;
}
