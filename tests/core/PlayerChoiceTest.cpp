/*
 * Checks the rules for picking one player among those on the bus, using plain values and no bus at
 * all. Tables of contenders go through isBrowser and choose, and the last test covers the helpers
 * that split a list of names and take the number from a unique bus name.
 */
#include <gtest/gtest.h>

#include "core/PlayerChoice.h"

using namespace Qt::StringLiterals;
using PlayerChoice::Contender;

namespace {

// Puts the MPRIS prefix before the name, so "mpv" becomes "org.mpris.MediaPlayer2.mpv". A
// startedPlaying of 0 stands for a player never seen starting.
Contender player(const QString& name, const QString& status, quint64 joined, quint64 startedPlaying = 0,
                 const QString& identity = {}, const QString& desktopEntry = {})
{
    return {u"org.mpris.MediaPlayer2."_s + name, identity, desktopEntry, status, joined, startedPlaying};
}

TEST(PlayerChoiceTest, BrowsersAreKnownByNameIdentityOrDesktopEntry)
{
    struct Case {
        Contender player;
        bool browser;
    };
    // A name may be followed by an instance part, as in "firefox.instance_1_84", and any one of
    // the three fields is enough. The last row holds "edge" inside "knowledgeplayer" and "opera"
    // inside "Operator", which a plain substring search would take for browsers.
    const Case cases[] = {
        {player(u"firefox.instance_1_84"_s, u"Playing"_s, 1), true},
        {player(u"chromium.instance4321"_s, u"Playing"_s, 1), true},
        {player(u"brave"_s, u"Playing"_s, 1), true},
        {player(u"plasma-browser-integration"_s, u"Playing"_s, 1), true},
        {player(u"instance7"_s, u"Playing"_s, 1, 0, u"Google Chrome"_s), true},
        {player(u"x"_s, u"Playing"_s, 1, 0, QString(), u"microsoft-edge"_s), true},
        {player(u"x"_s, u"Playing"_s, 1, 0, u"Web"_s, u"org.gnome.Epiphany"_s), true},
        {player(u"mpv"_s, u"Playing"_s, 1, 0, u"mpv Media Player"_s, u"mpv"_s), false},
        {player(u"spotify"_s, u"Playing"_s, 1, 0, u"Spotify"_s), false},
        // A word inside another is no browser's name.
        {player(u"knowledgeplayer"_s, u"Playing"_s, 1, 0, u"Operator"_s), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerChoice::isBrowser(c.player), c.browser) << c.player.busName.toStdString();
}

TEST(PlayerChoiceTest, ChoosesByKindStatePreferenceAndStart)
{
    // chosen is an index into players, or -1 for none. The rules hold the preferred names first,
    // then the ignored ones.
    struct Case {
        const char* what;
        QList<Contender> players;
        PlayerChoice::Rules rules;
        qsizetype chosen;
    };
    // Ignored players drop out first, and browsers that are not preferred come after other
    // players. Then the state decides, then the preference, then the later start, then the later
    // joining. With mpv joined at 9 and started at 4, and cmus joined at 3 and started at 7, cmus
    // wins because 7 beats 4 before the joining counts. In most rows the winner is not at index 0,
    // so taking the first would fail.
    const QList<Case> cases = {
        {"nothing on the bus", {}, {}, -1},
        {"a paused music player over a playing browser",
         {player(u"firefox.instance_1_2"_s, u"Playing"_s, 5, 9), player(u"mpv"_s, u"Paused"_s, 3)},
         {},
         1},
        {"a playing player over a paused one",
         {player(u"mpv"_s, u"Paused"_s, 9), player(u"cmus"_s, u"Playing"_s, 3, 1)},
         {},
         1},
        {"a paused player over a stopped one",
         {player(u"mpv"_s, u"Stopped"_s, 9), player(u"cmus"_s, u"Paused"_s, 3)},
         {},
         1},
        {"the one that started playing last",
         {player(u"mpv"_s, u"Playing"_s, 9, 4), player(u"cmus"_s, u"Playing"_s, 3, 7)},
         {},
         1},
        {"among equals never seen starting, the one that joined last",
         {player(u"mpv"_s, u"Paused"_s, 3), player(u"cmus"_s, u"Paused"_s, 9)},
         {},
         1},
        {"a preferred player over one started later",
         {player(u"mpv"_s, u"Playing"_s, 9, 4), player(u"cmus"_s, u"Playing"_s, 3, 7)},
         {{u"mpv"_s}, {}},
         0},
        {"the earlier of the preferred",
         {player(u"mpv"_s, u"Playing"_s, 9, 9), player(u"cmus"_s, u"Playing"_s, 3, 1)},
         {{u"cmus"_s, u"mpv"_s}, {}},
         1},
        {"a preference does not beat playing",
         {player(u"mpv"_s, u"Paused"_s, 9), player(u"cmus"_s, u"Playing"_s, 3, 1)},
         {{u"mpv"_s}, {}},
         1},
        {"a preferred browser is a player like any other",
         {player(u"firefox.instance_1_2"_s, u"Playing"_s, 5, 9), player(u"mpv"_s, u"Paused"_s, 3)},
         {{u"firefox"_s}, {}},
         0},
        {"an ignored player is never chosen, also alone",
         {player(u"mpv.instance12"_s, u"Playing"_s, 5, 1)},
         {{}, {u"mpv"_s}},
         -1},
        {"the others when one is ignored",
         {player(u"mpv"_s, u"Playing"_s, 5, 1), player(u"cmus"_s, u"Stopped"_s, 3)},
         {{}, {u"mpv"_s}},
         1},
        {"a browser when nothing else is there", {player(u"chromium.instance9"_s, u"Paused"_s, 5)}, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerChoice::choose(c.players, c.rules), c.chosen) << c.what;
}

// Names are trimmed and empty entries skipped, so ",," adds nothing. serialOf gives 42 for
// ":1.42", and 0 both for a well-known name and for a unique name whose end is not a number.
TEST(PlayerChoiceTest, ListsAndUniqueNames)
{
    EXPECT_EQ(PlayerChoice::namesOf(u" mpv, spotify ,,cmus "_s), (QStringList{u"mpv"_s, u"spotify"_s, u"cmus"_s}));
    EXPECT_TRUE(PlayerChoice::namesOf(QString()).isEmpty());
    EXPECT_EQ(PlayerChoice::serialOf(u":1.42"_s), 42u);
    EXPECT_EQ(PlayerChoice::serialOf(u"org.mpris.MediaPlayer2.mpv"_s), 0u);
    EXPECT_EQ(PlayerChoice::serialOf(u":1.x"_s), 0u);
}

} // namespace
