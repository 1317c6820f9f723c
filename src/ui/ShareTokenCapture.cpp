#include "ui/ShareTokenCapture.h"

#include <optional>

#include "platform/Settings.h"
#include "platform/TextPieces.h"

using namespace Qt::StringLiterals;

namespace {

ShareTokenCapture captured(const std::optional<QString>& text)
{
    if (!text)
        return {};
    return {ShareTokenCapture::Kind::Value, *text};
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

ShareTokenCapture ShareTokenCapture::examine(int social, const QUrl& mainFrame, const QString& bodyHtml)
{
    switch (social) {
    case 420: {
        // The dialog sends the browser on to the application's redirect page with the token in
        // the address fragment.
        const QString address = mainFrame.toString(QUrl::FullyEncoded);
        if (!address.contains(u"#access_token"_s) || !servedBy(mainFrame, u"appSite"_s))
            return {};
        return captured(TextPieces::between(address, u"#access_token="_s, u"&"_s));
    }
    case 150:
        if (!bodyHtml.contains(u"수락했습니다"_s) || !servedBy(mainFrame, u"me2day"_s))
            return {};
        return {Kind::Accepted, {}};
    case 140:
        if (!bodyHtml.contains(u"<div id=\"oauth_pin\">"_s) || !servedBy(mainFrame, u"twitterMain"_s))
            return {};
        return captured(TextPieces::between(bodyHtml, u"<code>"_s, u"</code>"_s));
    case 149:
        if (!bodyHtml.contains(u"<div class=\"code\">"_s) || !servedBy(mainFrame, u"daumApi"_s))
            return {};
        return captured(TextPieces::between(bodyHtml, u"<span id=\"OAuthCode\">"_s, u"</span>"_s));
    default:
        return {};
    }
}
