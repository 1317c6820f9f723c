#include "ui/ShareTokenCapture.h"

#include <optional>

#include "platform/Settings.h"
#include "platform/TextPieces.h"
#include "social/FacebookAccount.h"
#include "social/MastodonAccount.h"

using namespace Qt::StringLiterals;

namespace {

// What stands between the first `open` and the `close` after it, or none when either is missing.
std::optional<QString> between(const std::optional<QString>& text, const QString& open, const QString& close)
{
    const std::optional<QString> after = TextPieces::piece(text, open, 1);
    if (!after || !after->contains(close))
        return std::nullopt;
    return TextPieces::piece(*after, close, 0);
}

// A value is a PIN, a code or a token: never empty, never markup or white space.
ShareTokenCapture captured(const std::optional<QString>& text)
{
    const QString value = text.value_or(QString()).trimmed();
    if (value.isEmpty())
        return {};
    for (QChar c : value) {
        if (c.isSpace() || c == u'<' || c == u'>' || c == u'"')
            return {};
    }
    return {ShareTokenCapture::Kind::Value, value};
}

} // namespace

bool ShareTokenCapture::servedBy(const QUrl& address, const QString& serviceKey)
{
    const QUrl base(Settings::service(serviceKey));
    if (!base.isValid() || base.host().isEmpty() || !address.isValid())
        return false;
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https"_s ? 443 : 80; };
    return address.scheme() == base.scheme() && address.host().compare(base.host(), Qt::CaseInsensitive) == 0
        && address.port(defaultPort(address)) == base.port(defaultPort(base));
}

ShareTokenCapture ShareTokenCapture::examine(const SocialAccount& account, const QUrl& mainFrame,
                                             const QString& bodyHtml)
{
    switch (account.social()) {
    case SocialFacebook: {
        // The dialog sends the browser on to the application's redirect page with the token and
        // the sign-in's state in the address fragment.
        const auto* facebook = dynamic_cast<const FacebookAccount*>(&account);
        return captured(facebook ? facebook->tokenFromRedirect(mainFrame) : std::nullopt);
    }
    case SocialMastodon: {
        // The server shows the code of an out-of-band sign-in on its own page, the code in the
        // address; the page's state, when it names one, must be this sign-in's.
        const auto* mastodon = dynamic_cast<const MastodonAccount*>(&account);
        return captured(mastodon ? mastodon->codeFromPage(mainFrame) : std::nullopt);
    }
    case SocialMe2day: {
        // The confirmation of a sign-in is one of the site's own authorisation pages; a user's
        // post with the same words lives elsewhere on the site.
        if (!servedBy(mainFrame, u"me2day"_s) || !mainFrame.path().startsWith(u"/api/"_s))
            return {};
        return bodyHtml.contains(u"수락했습니다"_s) ? ShareTokenCapture{Kind::Accepted, {}} : ShareTokenCapture{};
    }
    case SocialTwitter:
        if (!servedBy(mainFrame, u"twitterMain"_s))
            return {};
        // The code element inside the PIN's own element, not the first one of the page.
        return captured(
            between(between(bodyHtml, u"<div id=\"oauth_pin\">"_s, u"</div>"_s), u"<code>"_s, u"</code>"_s));
    case SocialYozm:
        if (!servedBy(mainFrame, u"daumApi"_s))
            return {};
        return captured(between(between(bodyHtml, u"<div class=\"code\">"_s, u"</div>"_s), u"<span id=\"OAuthCode\">"_s,
                                u"</span>"_s));
    default:
        return {};
    }
}
