// The status composer and the short link: class-level operations of SocialAccount.

#include <QJsonObject>
#include <QUrl>

#include "core/Song.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "social/SocialAccount.h"

using namespace Qt::StringLiterals;

namespace {

// Every occurrence, found without regard to letter case, scanning the text once from the start.
void replaceAll(QString& text, const QString& target, const QString& by)
{
    text.replace(target, by, Qt::CaseInsensitive);
}

void removeAll(QString& text, const QString& target)
{
    replaceAll(text, target, QString());
}

// The first character of every run between white space in upper case, the others in lower case.
QString titleCase(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (QChar c : text) {
        if (c.isSpace()) {
            out.append(c);
            wordStart = true;
        } else {
            out.append(wordStart ? c.toUpper() : c.toLower());
            wordStart = false;
        }
    }
    return out;
}

void removeLinkPlaceholder(QString& text)
{
    removeAll(text, u"[youtube] "_s);
    removeAll(text, u" [youtube]"_s);
}

void removeTagPlaceholder(QString& text)
{
    removeAll(text, u"[tag] "_s);
    removeAll(text, u" [tag]"_s);
}

void removeLyricsPlaceholder(QString& text)
{
    removeAll(text, u" \"[lyrics]\""_s);
    removeAll(text, u"\"[lyrics]\" "_s);
}

void fillSongPlaceholders(QString& text, const QString& name, const QString& artist, const QString& album,
                          const QString& link)
{
    replaceAll(text, u"[name]"_s, name);
    replaceAll(text, u"[artist]"_s, artist);
    replaceAll(text, u"[album]"_s, album);
    replaceAll(text, u"[youtube]"_s, link);
}

// The short link goes into public posts as it is: only a plain https address of a sane length,
// with nothing in it that could end the address early or bring markup along.
bool isPlainHttpsLink(const QString& link)
{
    if (link.size() > 100 || !link.startsWith(u"https://"_s))
        return false;
    for (QChar c : link) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || QStringView(u"\"'<>`\\{}|^").contains(c))
            return false;
    }
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

QString jsonString(const QString& text)
{
    QString out = u"\""_s;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += u"\\\""_s;
            break;
        case '\\':
            out += u"\\\\"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

} // namespace

QString SocialAccount::defaultShareFormat()
{
    return u"[tag] \"[lyrics]\" [name] - [artist] [youtube]"_s;
}

std::optional<QString> SocialAccount::youTubeShortLink(const std::shared_ptr<Song>& song)
{
    if (!song)
        return std::nullopt;
    // Each value is percent-encoded, so a title with "&", "#" or a quote stays one search term.
    const QByteArray query = PercentEncoding::encodeComponent(song->name().value_or(QString())) + '+'
        + PercentEncoding::encodeComponent(song->artist().value_or(QString()));
    const QString longUrl = Settings::service(u"youtube"_s) + u"/results?search_query="_s + QString::fromLatin1(query);

    HttpRequest request;
    request.method = "POST";
    request.url = (Settings::service(u"shortener"_s) + u"/urlshortener/v1/url"_s).toUtf8();
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = (u"{\"longUrl\":"_s + jsonString(longUrl) + u'}').toUtf8();
    // The request carries no credential: it may follow the shortener's redirects.
    const Answer answer = send(request, true, false);
    const std::optional<QJsonObject> object = answer.succeeded() ? jsonObject(answer) : std::nullopt;
    if (!object || object->contains(u"error"_s))
        return std::nullopt;
    const QString id = object->value(u"id"_s).toString();
    return isPlainHttpsLink(id) ? std::optional(id) : std::nullopt;
}

std::optional<QString> SocialAccount::makeStatusWithFormat(const std::optional<QString>& format,
                                                             const std::shared_ptr<Song>& song,
                                                             const std::optional<QString>& lyricsString, int forSocial)
{
    if (!song)
        return std::nullopt;
    const std::optional<QString> songName = song->name();
    const std::optional<QString> songArtist = song->artist();
    const std::optional<QString> songAlbum = song->album();
    if (!songName || !songArtist || !songAlbum)
        return std::nullopt;
    if (forSocial != SocialTwitter && forSocial != SocialYozm && forSocial != SocialMe2day
        && forSocial != SocialFacebook)
        return std::nullopt;
    QString name = titleCase(*songName);
    QString artist = titleCase(*songArtist);
    QString album = *songAlbum;
    const QString shareFormat = format.value_or(defaultShareFormat());

    QString full = shareFormat;
    switch (forSocial) {
    case SocialTwitter:
        replaceAll(full, u"[tag]"_s, u"#nowplaying"_s);
        break;
    case SocialYozm:
        removeTagPlaceholder(full);
        break;
    default:
        removeLinkPlaceholder(full);
        removeTagPlaceholder(full);
        break;
    }
    // The presence test is exact: "[YouTube]" asks for no link (and is filled with nothing).
    // Without an answer from the shortener the placeholder is filled with nothing as well.
    const QString link = full.contains(u"[youtube]"_s) ? youTubeShortLink(song).value_or(QString()) : QString();
    fillSongPlaceholders(full, name, artist, album, link);
    if (lyricsString)
        replaceAll(full, u"[lyrics]"_s, QString(*lyricsString).replace(u'\n', u' '));
    else
        removeLyricsPlaceholder(full);
    if (full.size() <= forSocial)
        return full;

    QString compact = shareFormat;
    switch (forSocial) {
    case SocialTwitter:
        replaceAll(compact, u"[tag]"_s, u"#NP"_s);
        break;
    case SocialFacebook:
        removeLinkPlaceholder(compact);
        removeTagPlaceholder(compact);
        break;
    default:
        removeTagPlaceholder(compact);
        break;
    }
    name.remove(u' ');
    artist.remove(u' ');
    album.remove(u' ');
    fillSongPlaceholders(compact, name, artist, album, link);
    if (lyricsString) {
        QString lyrics = titleCase(*lyricsString);
        lyrics.remove(u' ');
        lyrics.replace(u'\n', u' ');
        lyrics.replace(u", "_s, u","_s);
        lyrics.replace(u","_s, u", "_s);
        replaceAll(compact, u"[lyrics]"_s, lyrics);
    } else {
        removeLyricsPlaceholder(compact);
    }
    return compact;
}
