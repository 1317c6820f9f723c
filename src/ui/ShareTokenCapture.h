#pragma once

#include <QString>
#include <QUrl>

// What a finished load of the sign-in web view hands over to the account of a network: the
// token or verifier that the network's own page shows, or, for Me2day, that the user accepted.
// A page counts only when it was served by that network's own site (scheme, host and port of
// its service setting) and is the page that holds the value: for Facebook exactly the
// application's redirect page with the state of this sign-in (FacebookAccount reads it), for
// Mastodon the server's own page of the code (MastodonAccount reads it), for
// Twitter the PIN's own element, for Yozm the code's, for Me2day the site's confirmation page of
// a sign-in. A page of any other site, or a user's page that happens to carry the same markers,
// hands over nothing, so no page reached in the view can sign the user into an account of its
// choosing. A value is never empty.
class SocialAccount;

struct ShareTokenCapture {
    enum class Kind { Nothing, Value, Accepted };
    Kind kind = Kind::Nothing;
    // The token (Facebook) or verifier code (Twitter, Yozm) for Kind::Value.
    QString value;

    // Examines one finished load for the account of the sign-in: the main frame's address and
    // the HTML inside the document's body.
    static ShareTokenCapture examine(const SocialAccount& account, const QUrl& mainFrame, const QString& bodyHtml);
    // Whether the address belongs to the site whose base address is the given service setting.
    static bool servedBy(const QUrl& address, const QString& serviceKey);
};
