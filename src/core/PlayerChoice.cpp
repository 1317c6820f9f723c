/*
 * Picks which of several players on the bus to follow. The settings give lists of preferred and
 * ignored names; choose() skips the ignored players, ranks the rest by a tuple and returns the
 * index of the best one, or -1 when none is left.
 */
#include "core/PlayerChoice.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>

#include "core/MprisNames.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace PlayerChoice {

namespace {

// The words that name a web browser in a bus name, an Identity or a DesktopEntry.
const QStringList& browserWords()
{
    static const QStringList words = {
        u"firefox"_s, u"chromium"_s,  u"chrome"_s,    u"brave"_s,    u"vivaldi"_s, u"opera"_s,  u"epiphany"_s,
        u"edge"_s,    u"msedge"_s,    u"librewolf"_s, u"waterfox"_s, u"floorp"_s,  u"falkon"_s, u"qutebrowser"_s,
        u"midori"_s,  u"konqueror"_s, u"seamonkey"_s, u"palemoon"_s, u"browser"_s, u"webkit"_s,
    };
    return words;
}

// Compares whole words, not substrings: "org.mozilla.firefox" splits into org, mozilla and firefox
// and matches, while "operator" does not match opera.
bool namesBrowser(const QString& text)
{
    static const QRegularExpression separators(u"[^a-z0-9]+"_s);
    const QStringList words = text.toLower().split(separators, Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(), [](const QString& w) { return browserWords().contains(w); });
}

// The first matching entry counts, so the order of the list is the order of preference.
qsizetype indexIn(const QStringList& names, const QString& busName)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (MprisNames::matches(busName, names[i]))
            return i;
    }
    return -1;
}

int statusRank(const QString& status)
{
    if (status == u"Playing"_s)
        return 0;
    if (status == u"Paused"_s)
        return 1;
    return 2;
}

} // namespace

QStringList namesOf(const QString& list)
{
    QStringList names;
    for (const QString& name : list.split(u',')) {
        // Blank entries are dropped: "mpv, ,vlc" gives mpv and vlc.
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    return names;
}

Rules rulesFromSettings()
{
    return {namesOf(Settings::value(u"preferredPlayers"_s).toString()),
            namesOf(Settings::value(u"ignoredPlayers"_s).toString())};
}

bool isBrowser(const Contender& player)
{
    const QString name =
        player.busName.startsWith(MprisNames::prefix) ? player.busName.mid(MprisNames::prefix.size()) : player.busName;
    return namesBrowser(name) || namesBrowser(player.identity) || namesBrowser(player.desktopEntry);
}

// Takes the number after the last dot of a unique name: ":1.42" gives 42. A name without the
// leading colon or a readable number gives 0.
quint64 serialOf(const QString& uniqueName)
{
    const qsizetype dot = uniqueName.lastIndexOf(u'.');
    if (!uniqueName.startsWith(u':') || dot < 0)
        return 0;
    bool ok = false;
    const quint64 serial = uniqueName.mid(dot + 1).toULongLong(&ok);
    return ok ? serial : 0;
}

qsizetype choose(const QList<Contender>& players, const Rules& rules)
{
    // Smaller wins: browser, state, place among the preferred, then the later start and join.
    auto rank = [&rules](const Contender& p) {
        const qsizetype preferred = indexIn(rules.preferred, p.busName);
        // Listing a browser as preferred lifts its handicap.
        const bool browser = preferred < 0 && isBrowser(p);
        // Unlisted players share the place after the last preferred one: 2 when two are listed.
        // State is compared first, so an unlisted player that plays beats a preferred one that is
        // paused.
        const qsizetype place = preferred < 0 ? rules.preferred.size() : preferred;
        // The complement reverses the order: a start of 5 sorts before a start of 3, so the later
        // one wins.
        return std::make_tuple(browser, statusRank(p.status), place, ~p.startedPlaying, ~p.joined);
    };
    qsizetype best = -1;
    for (qsizetype i = 0; i < players.size(); ++i) {
        if (indexIn(rules.ignored, players[i].busName) >= 0)
            continue;
        // Strictly less, so the earlier entry stays on a full tie.
        if (best < 0 || rank(players[i]) < rank(players[best]))
            best = i;
    }
    return best;
}

} // namespace PlayerChoice
