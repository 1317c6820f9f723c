#pragma once

#include <QString>
#include <QUrl>

// What a finished load of the sign-in web view hands over to the account of a network: the
// token or verifier that the network's own page shows, or, for Me2day, that the user accepted.
// A page counts only when it was served by that network's own site (scheme, host and port of
// its service setting; for Facebook the application's redirect page): a page of any other site
// that happens to carry the same markers hands over nothing, so no page reached in the view can
// sign the user into an account of its choosing.
struct ShareTokenCapture {
    enum class Kind { Nothing, Value, Accepted };
    Kind kind = Kind::Nothing;
    // The token (Facebook) or verifier code (Twitter, Yozm) for Kind::Value.
    QString value;

    // Examines one finished load: the network code (140, 149, 150, 420), the main frame's
    // address and the HTML inside the document's body.
    static ShareTokenCapture examine(int social, const QUrl& mainFrame, const QString& bodyHtml);
    // Whether the address belongs to the site whose base address is the given service setting.
    static bool servedBy(const QUrl& address, const QString& serviceKey);
};
