/*
 * Finds plain lyrics by building the wiki's page name from the song's tags and, failing that, by
 * taking the first hit of the wiki's search for one query after another. findLyrics() supplies the
 * records and parse() judges them; both routes meet in fetchPage(), which downloads a page and
 * hands it to lyricsFromPage(). The static functions work on the text they are given, turning
 * names into addresses and pages into names or lyrics. Requests block, so cancellation is checked
 * before each one.
 */
#include "providers/lyrics/LyricWikiProvider.h"

#include "platform/Http.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"
#include "providers/ProviderRequests.h"
#include "search/CharacterReferences.h"
#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {

const auto searchResultMarker = u"class=\"mw-search-result-title\" title=\""_s;
const auto needsContentText = u"This page needs content"_s;
// Every answer counts, whatever its status: the wiki sends the "needs content" page with 404.
constexpr auto anyAnswer = ProviderRequests::Accept::AnyStatus;

// Only whitespace starts a new word, and the other letters become lower case: "AC/DC live" gives
// "Ac/dc Live".
QString capitalizedWords(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, since half of it has no upper or lower case.
        // A lone half passes as a single unit.
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        if (character.size() == 1 && character.at(0).isSpace()) {
            out += character;
            wordStart = true;
        } else {
            out += wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        }
        i += length;
    }
    return out;
}

} // namespace

std::optional<Candidate> LyricWikiProvider::parse()
{
    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;

    // A page that exists but is refused, with a judgement of 0, does not end the attempt: the
    // search queries still follow.
    if (std::optional<Candidate> direct = findLyrics(std::nullopt)) {
        if (judgeCandidate(*direct) != 0)
            return direct;
    }

    return ProviderRequests::firstFound(queryList(*songName, *songArtist, albumArtist().value_or(QString())),
                                        [this](const QString& query) -> std::optional<Candidate> {
                                            std::optional<Candidate> found = findLyrics(query);
                                            if (found && judgeCandidate(*found) != 0)
                                                return found;
                                            return std::nullopt;
                                        });
}

std::optional<Candidate> LyricWikiProvider::findLyrics(const std::optional<QString>& query)
{
    // An empty query, such as entry 0 of queryList(), asks for nothing.
    if (query && query->isEmpty())
        return std::nullopt;
    const QString base = Settings::service(u"lyricwiki"_s);

    if (query) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        const std::optional<QString> page = requests_.fetchText(searchUrl(base, *query), anyAnswer);
        if (!page)
            return std::nullopt;
        const std::optional<QString> pageName = searchHitPageName(*page);
        if (!pageName)
            return std::nullopt;
        const auto parts = splitPageName(*pageName);
        if (!parts)
            return std::nullopt;
        // The record gets the artist and title of the hit, not of the song, so that parse() judges
        // what the search really found.
        return fetchPage(*pageName, parts->first, parts->second);
    }

    const std::optional<QString> songName = name();
    const std::optional<QString> songArtist = artist();
    if (!songName || !songArtist)
        return std::nullopt;
    // The record carries the song's own spelling; only the address uses the capitalised one.
    return fetchPage(pageNameFor(*songArtist, *songName), *songArtist, *songName);
}

std::optional<Candidate> LyricWikiProvider::fetchPage(const QString& pageName, const QString& pageArtist,
                                                      const QString& pageTitle)
{
    QString wikiName = pageName;
    wikiName.replace(u' ', u'_');
    const QString base = Settings::service(u"lyricwiki"_s);

    if (WorkQueue::isCancelled())
        return std::nullopt;
    std::optional<QString> page = requests_.fetchText(pageUrl(base, u"/Gracenote:"_s, wikiName), anyAnswer);
    if (!page)
        return std::nullopt;
    // The page under the Gracenote prefix is asked for first; only when it is a placeholder is the
    // plain page tried. A failed first request ends the attempt without the second one.
    if (needsContent(*page)) {
        if (WorkQueue::isCancelled())
            return std::nullopt;
        page = requests_.fetchText(pageUrl(base, u"/"_s, wikiName), anyAnswer);
        if (!page || needsContent(*page))
            return std::nullopt;
    }

    const std::optional<QString> lyrics = lyricsFromPage(*page);
    if (!lyrics)
        return std::nullopt;
    Candidate record;
    record.artist = pageArtist;
    record.name = pageTitle;
    record.lyricsString = *lyrics;
    return record;
}

QStringList LyricWikiProvider::queryList(const QString& songName, const QString& songArtist,
                                         const QString& songAlbumArtist)
{
    return ProviderRequests::queryList(songName, songArtist, songAlbumArtist);
}

QString LyricWikiProvider::pageNameFor(const QString& pageArtist, const QString& title)
{
    return capitalizedWords(pageArtist) + u':' + capitalizedWords(title);
}

std::optional<QString> LyricWikiProvider::searchHitPageName(const QString& page)
{
    // Only a page that says so counts as a search without results; a missing marker gives none
    // without that note.
    if (page.contains(u"no results matching"_s)) {
        ProviderRequests::noteNoResults();
        return std::nullopt;
    }
    const qsizetype marker = page.indexOf(searchResultMarker);
    if (marker < 0)
        return std::nullopt;
    const qsizetype start = marker + searchResultMarker.size();
    const qsizetype end = page.indexOf(u"\">"_s, start);
    if (end < 0 || end == start)
        return std::nullopt;
    // The name is an attribute value: a page "Tom &amp; Jerry:..." is asked for as "Tom & Jerry:...".
    return HtmlEntities::decodeAttribute(page.mid(start, end - start));
}

std::optional<std::pair<QString, QString>> LyricWikiProvider::splitPageName(const QString& pageName)
{
    const qsizetype first = pageName.indexOf(u':');
    if (first < 0)
        return std::nullopt;
    const qsizetype second = pageName.indexOf(u':', first + 1);
    // Later pieces are dropped from the title: "A:B:C" gives "A" and "B", and "A:" gives an empty
    // title. fetchPage() still gets the whole page name.
    const QString title = second < 0 ? pageName.mid(first + 1) : pageName.mid(first + 1, second - first - 1);
    return std::pair{pageName.left(first), title};
}

bool LyricWikiProvider::needsContent(const QString& page)
{
    return page.contains(needsContentText);
}

std::optional<QString> LyricWikiProvider::lyricsFromPage(const QString& page)
{
    if (page.isEmpty())
        return std::nullopt;
    const QString boxMarker = u"<div class='lyricbox'>"_s;
    const qsizetype box = page.indexOf(boxMarker);
    if (box < 0)
        return std::nullopt;
    // Whatever stands between the box and its first character reference (adverts, scripts) is
    // not part of the lyrics.
    const qsizetype start = page.indexOf(u"&#"_s, box + boxMarker.size());
    if (start < 0)
        return std::nullopt;
    // The lyrics run to the end of the paragraph; without its closing tag the text cannot be
    // bounded and is given up.
    const qsizetype end = page.indexOf(u"</p>"_s, start);
    if (end < 0 || end == start)
        return std::nullopt;

    QString lyrics = page.mid(start, end - start);
    const qsizetype comment = lyrics.indexOf(u"<!--"_s);
    if (comment >= 0)
        lyrics.truncate(comment);
    // Tags go before the references are decoded, because a bracket written as a reference is part
    // of the lyrics and must not be taken for markup.
    lyrics.replace(u"<br />"_s, u"\n"_s);
    // Only the tags go, not the text in them: 漢 with the reading かん in ruby parentheses becomes
    // 漢(かん).
    for (const QString& tag :
         {u"<ruby>"_s, u"<rb>"_s, u"</rb>"_s, u"<rp>"_s, u"</rp>"_s, u"<rt>"_s, u"</rt>"_s, u"</ruby>"_s})
        lyrics.remove(tag);
    return CharacterReferences::decode(lyrics);
}

QByteArray LyricWikiProvider::pageUrl(const QString& base, const QString& prefix, const QString& pageName)
{
    // A page name comes from the song's tags or from a search page of the site. It may hold "/"
    // (AC/DC) but must not climb out of the wiki with "." or ".." segments, and a "?" in it is
    // part of the name, not the start of a query.
    const QStringList segments = pageName.split(u'/');
    // After "/" the first segment stands alone in the path and is checked as well. After
    // "/Gracenote:" it is joined to that prefix, so ".." there is no step up and the check starts
    // at the second: "AC/DC" passes, "AC/../DC" does not.
    for (qsizetype i = prefix == u"/"_s ? 0 : 1; i < segments.size(); ++i) {
        if (segments.at(i) == u"."_s || segments.at(i) == u".."_s)
            return {};
    }
    const QByteArray head = PercentEncoding::encodeUrl(base + prefix, TextCodec::Encoding::Utf8);
    const std::optional<QByteArray> name = PercentEncoding::encodeUrlEscaping(pageName, u"?");
    if (head.isEmpty() || !name)
        return {};
    return head + *name;
}

QByteArray LyricWikiProvider::searchUrl(const QString& base, const QString& query)
{
    // The words of a query are joined by "+"; an "&" of a title must not end the search key.
    const QByteArray head = PercentEncoding::encodeUrl(base + u"/index.php?search="_s, TextCodec::Encoding::Utf8);
    const std::optional<QByteArray> word = PercentEncoding::encodeUrlEscaping(query, u"&");
    // A query that cannot be encoded gives an empty address, not a search for nothing.
    if (head.isEmpty() || !word)
        return {};
    return head + *word;
}
