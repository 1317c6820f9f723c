// Sharing as a user does it from the window: the real now-playing window and search panel
// (offscreen), the real sign-in helper with its browser engine loading local sign-in pages, and
// local fakes of the six networks (the OAuth fake checks every signature and refuses replays; the
// Mastodon and Bluesky fakes check PKCE, keys, sessions and byte-offset facets).

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <mutex>

#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/SystemLog.h"
#include "social/OpenNetworkFakes.h"
#include "social/SocialFakes.h"
#include "social/BlueskyAccount.h"
#include "social/MastodonAccount.h"
#include "social/SocialAccount.h"
#include "support/AlertButtons.h"
#include "support/FakeTrack.h"
#include "ui/NowPlayingView.h"
#include "ui/SharePanel.h"
#include "ui/SearchPanel.h"
#include "ui/Effects.h"
#include "ui/FloatingWindow.h"
#include "ui/Application.h"

using namespace Qt::StringLiterals;

namespace {

// The build tree's own sign-in helper. YOLVI_BINARY_DIR expands to a string literal that is joined
// to the rest at compile time, and SetUp gives the path to the share panel, so the tests run the
// helper that was built with them.
const QString helper = QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi-signin");
// Three rows, numbered 0 to 2 in the lyrics list. The '&' and the '=' have a meaning of their own
// in a form body, so a post that fails to escape them would arrive cut or altered, and the Hangul
// makes the text more than ASCII.
const QString lyrics = u"첫째 줄 & one\n둘째 줄\n셋째 줄 = three"_s;

// One case of the parameterised tests: the name ends the test's name and the screenshot's file
// name, the segment picks both the button to click and the fake to read back, and the storage key
// finds the login in the keychain.
struct Network {
    const char* name;
    int segment;
    const char* storageKey;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Network.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Network& network, std::ostream* out)
{
    *out << network.name;
}

// Twitter must stay first: the Twitter tests and the open network tests below both take
// networks[0] as their parameter. Mastodon and Bluesky are not listed, because they begin with a
// sign-in form that signInAndPost does not fill in.
const Network networks[] = {
    {"twitter", SharePanel::TwitterSegment, "twitter"},
    {"facebook", SharePanel::FacebookSegment, "facebook"},
    {"me2day", SharePanel::Me2daySegment, "me2day"},
    {"yozm", SharePanel::YozmSegment, "yozm"},
};

// Keeps one server, the fakes that answer on it, and a window with its search panel. A test
// normally calls openPanel first, then choose to start a share, and follows it through the
// overlays, the alerts and what the fakes recorded.
class SharePanelTest : public ::testing::TestWithParam<Network> {
protected:
    void SetUp() override
    {
        // Done before the window and the panel exist, so that whatever they start already goes to
        // the local server.
        pointSocialServicesAt(server.baseUrl());
        // The keychain and the settings outlive a single test. A login left by an earlier one
        // would lead straight to the post view, and signInAndPost would wait in vain for the
        // sign-in overlay.
        for (const char* key : {"twitter", "yozm", "facebook", "me2day", "mastodon", "bluesky"}) {
            Keychain::remove(QString::fromLatin1(key));
            Settings::remove(QString::fromLatin1(key));
        }
        Settings::setValue(u"shareFormat"_s, u"[tag] \"[lyrics]\" [name] - [artist]"_s);
        // The lock lets a line arrive on another thread while log() copies the list. The sink
        // captures this fixture, so TearDown has to take it away before the fixture is destroyed.
        SystemLog::setSink([this](const QString& line) {
            std::lock_guard lock(logMutex);
            logLines.append(line);
        });

        std::shared_ptr<Song> song =
            Song::fromTrack(FakeTrack::fixed(u"share-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
        ASSERT_TRUE(song);
        // The lyrics are set before the song becomes the current one and before the panel is made,
        // so the rows are there for the panel to list.
        song->setLyrics(lyrics);
        CurrentSong::instance().setSong(song);

        // The panel is given a plain pointer to the window's controller, so the controller is made
        // first, and TearDown destroys the two in the opposite order.
        main = std::make_unique<NowPlayingView>();
        panel = std::make_unique<SearchPanel>(main.get());
        main->setSearchPanel(panel.get());
        share()->setSignInProgram(helper);
        main->window()->move(100, 300);
        main->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main->window()));
    }

    void TearDown() override
    {
        // Account work that is still running is let end while the panel, the fakes and the log
        // sink it may use still exist. Only then are they taken down, the panel before the window
        // it points to.
        settle();
        SystemLog::setSink({});
        panel.reset();
        main.reset();
        CurrentSong::instance().setSong(nullptr);
    }

    SharePanel* share() const { return panel->sharePanel(); }

    // With YOLVI_SCREENSHOT_DIR set, a PNG of the window (or of the alert) named after the state.
    // On a real X server the screen is grabbed, so that the sign-in helper's own window over the
    // panel is in the picture too.
    void screenshot(const QString& state, QWidget* widget = nullptr)
    {
        const QString dir = qEnvironmentVariable("YOLVI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QWidget* shown = widget ? widget : main->window();
        // Runs the event loop for a moment, so that pending layout and painting are done before
        // the picture is taken.
        QTest::qWait(300);
        QPixmap picture = shown->grab();
        if (QGuiApplication::platformName() == u"xcb"_s) {
            // Window id 0 stands for the whole screen, so the area has to be in global
            // coordinates, not in those of the widget.
            const QRect area(shown->mapToGlobal(QPoint(0, 0)), shown->size());
            picture = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        }
        // A picture that was asked for and could not be written fails the test, but does not stop
        // it.
        EXPECT_TRUE(picture.save(QDir(dir).filePath(u"share-"_s + state + u".png"_s), "PNG"));
    }

    // Opens the search panel with the window's open control.
    void openPanel()
    {
        main->showSubButton(true);
        // A click on a disabled button is lost without any error, so the control must be enabled
        // before it is clicked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->panelButton()->isEnabled(); }, 5000));
        QTest::mouseClick(main->panelButton(), Qt::LeftButton);
        // Being loaded is not enough: the window must also have grown to its open height, so that
        // later clicks and screenshots meet a layout that has stopped moving.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return panel->loaded() && main->window()->height() == SearchPanel::openHeight; }, 5000));
        // The searches (every source unreachable here) end and leave the stored lyrics listed.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return panel->progressCount() == 0 && panel->searchesRunning() == 0; }, 60000));
        QTest::qWait(50);
    }

    // Runs the event loop until the share panel has no account work left, for at most 30 seconds.
    // The check is an EXPECT, so a timeout is reported and the clean-up that follows in TearDown
    // still runs.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !share()->busy(); }, 30000)) << "account work ends";
    }

    // Clicks a segment of the share control and chooses an item of the menu it pops up.
    void choose(int segment, const QString& item)
    {
        // The click is handled before mouseClick returns, so the menu can be looked at on the next
        // line without waiting.
        QTest::mouseClick(share()->shareButton()->segment(segment), Qt::LeftButton);
        ASSERT_TRUE(share()->shareMenu());
        for (QAction* action : share()->shareMenu()->actions()) {
            if (action->text() == item) {
                // The menu is closed before its action runs, as when a user chooses an item, so
                // the popup no longer holds the mouse when the overlay or the alert of the share
                // appears.
                share()->shareMenu()->hide();
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu item " << item.toStdString();
    }

    // Answers the alert that is up with the button of that title.
    bool answerAlert(const QString& title, const QString& button)
    {
        // Waits for an alert that is visible, not merely made. When none comes the result is
        // false, and the ASSERT_TRUE around the call stops the test.
        if (!QTest::qWaitFor([&] { return share()->alert() && share()->alert()->isVisible(); }, 30000))
            return false;
        // The alert is fetched after the wait, because one answer can bring up the next alert, as
        // when a log-out is followed by its notice. A wrong title is reported, but the button is
        // clicked all the same.
        QMessageBox* alert = share()->alert();
        EXPECT_EQ(alert->windowTitle(), title);
        return clickAlertButton(alert, button);
    }

    // The sign-in pages of each network on the fake server: the page with the PIN or code, the
    // redirect page that the Facebook fake's dialog sends the browser to with the token and the
    // state, and Me2day's acceptance page.
    void serveSignInPages()
    {
        // The two kinds of page carry the same PIN in different elements: oauth_pin for Twitter,
        // OAuthCode for the others. The number has to be the one the OAuth fakes accept; a page
        // with another number makes the sign-in fail, as a test below shows.
        server.on("GET", "/oauth/authorize",
                  {200,
                   GetParam().segment == SharePanel::TwitterSegment
                       ? "<html><body><div id=\"oauth_pin\"><code>8675309</code></div></body></html>"
                       : "<html><body><div class=\"code\"><span id=\"OAuthCode\">8675309</span></div></body></html>",
                   "text/html",
                   {},
                   0,
                   false,
                   false});
        server.on("GET", "/yolvi/facebook.php",
                  {200, "<html><body>Yolvi</body></html>", "text/html", {}, 0, false, false});
        // The character set is named because the sentence is Hangul: without it the browser would
        // have to guess the encoding, and the text could come out garbled.
        server.on("GET", "/api/start_auth",
                  {200,
                   "<html><body><p>Yolvi 앱을 수락했습니다</p></body></html>",
                   "text/html; charset=utf-8",
                   {},
                   0,
                   false,
                   false});
    }

    // What the network's fake accepted, as the status texts posted.
    QStringList posted() const
    {
        // The OAuth fakes keep the bare status texts, while the Facebook and Me2day fakes keep
        // whole form bodies, from which the text is taken by its field name. Me2day is the default
        // case, so a network added to the table needs a case of its own.
        switch (GetParam().segment) {
        case SharePanel::TwitterSegment:
            return twitter.posted();
        case SharePanel::YozmSegment:
            return yozm.posted();
        case SharePanel::FacebookSegment: {
            QStringList texts;
            for (const QMap<QString, QString>& post : facebook.posts())
                texts.append(post.value(u"message"_s));
            return texts;
        }
        default: {
            QStringList texts;
            for (const QMap<QString, QString>& post : me2day.posts())
                texts.append(post.value(u"post[body]"_s));
            return texts;
        }
        }
    }

    QStringList log() const
    {
        // Returns a copy made under the lock, so the caller can search it while further lines
        // arrive.
        std::lock_guard lock(logMutex);
        return logLines;
    }

    // Clears what is selected first, so that exactly the given rows are selected. They are
    // selected one by one in the order given, which lets a test select a later row before an
    // earlier one.
    void selectRows(std::initializer_list<int> rows)
    {
        QListView* list = panel->lyricsView();
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
    }

    // Signs in through the web view and posts the excerpt of rows 2 and 0.
    void signInAndPost()
    {
        // Meant to run once in a test: it needs a network with no stored login, or the sign-in
        // overlay would not appear, and it expects the post it makes to be the only one so far.
        serveSignInPages();
        // Row 2 is selected before row 0 on purpose. The check below that the first line still
        // precedes the third would prove nothing if the rows were selected in their own order.
        selectRows({2, 0});
        // The spy is connected before the share starts, so a result that comes early is recorded
        // too.
        QSignalSpy posts(share(), &SharePanel::posted);
        choose(GetParam().segment, u"공유..."_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return share()->signInOverlay() != nullptr; }, 30000))
            << "the sign-in overlay";
        // The panel is blurred while an overlay is up. The last line of this method checks that
        // the blur is gone again once the post is done.
        EXPECT_EQ(Effects::filterName(panel->view()), Effects::instance().blurFilter().name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 60000))
            << "the post view after the sign-in";
        screenshot(u"post-"_s + QString::fromLatin1(GetParam().name));
        EXPECT_EQ(share()->signInOverlay(), nullptr);
        EXPECT_TRUE(log().contains(SharePanel::tokensSavedLog));
        const QString status = share()->statusTextView()->toPlainText();
        EXPECT_TRUE(status.contains(u"셋째 줄 = three"_s) && status.contains(u"첫째 줄 & one"_s))
            << status.toStdString();
        EXPECT_LT(status.indexOf(u"첫째"_s), status.indexOf(u"셋째"_s)) << "the excerpt keeps the row order";
        QTest::mouseClick(share()->postButton(), Qt::LeftButton);
        // QSignalSpy::wait counts signals that arrive while it runs, so this relies on the post
        // ending after the click has returned.
        ASSERT_TRUE(posts.wait(30000));
        EXPECT_TRUE(posts[0][0].toBool());
        ASSERT_EQ(posted().size(), 1);
        EXPECT_TRUE(posted()[0].contains(u"셋째 줄 = three"_s)) << posted()[0].toStdString();
        EXPECT_EQ(share()->socialAccount(), nullptr) << "the share is over";
        EXPECT_TRUE(Effects::filterName(panel->view()).isEmpty());
    }

    // Declared before the fakes, which are built on it. Members are made in the order of
    // declaration and destroyed in reverse, so the server outlives every fake that uses it.
    FakeHttpServer server;
    FakeShortener shortener{server};
    FakeOAuthNetwork twitter{server, true};
    FakeOAuthNetwork yozm{server, false};
    FakeFacebook facebook{server};
    FakeMe2day me2day{server};
    std::unique_ptr<NowPlayingView> main;
    std::unique_ptr<SearchPanel> panel;
    // Mutable so that the const log() can lock it.
    mutable std::mutex logMutex;
    QStringList logLines;
};

TEST_P(SharePanelTest, SignInThroughTheNetworksPageThenPostTheExcerpt)
{
    openPanel();
    signInAndPost();
    QString stored;
    // Read straight from the keychain and not through the panel, so it shows that the login was
    // really written.
    EXPECT_EQ(Keychain::read(QString::fromLatin1(GetParam().storageKey), &stored), Keychain::Lookup::Found)
        << "the login is stored";

    // With the stored login, a fast share posts at once: no overlay, no blur left behind.
    QSignalSpy posts(share(), &SharePanel::posted);
    choose(GetParam().segment, u"빠른 공유"_s);
    ASSERT_TRUE(posts.wait(30000));
    EXPECT_TRUE(posts[0][0].toBool());
    EXPECT_EQ(share()->postOverlay(), nullptr);
    EXPECT_EQ(share()->signInOverlay(), nullptr);
    // One post made through the overlay in signInAndPost and one fast share.
    EXPECT_EQ(posted().size(), 2);
}

// The returned name becomes the last part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Networks, SharePanelTest, ::testing::ValuesIn(networks),
                         [](const ::testing::TestParamInfo<Network>& network) {
                             return std::string(network.param.name);
                         });

// A suite of its own, so that it can be instantiated for Twitter alone. It stays parameterised
// because the helpers of the base class call GetParam().
class SharePanelTwitterTest : public SharePanelTest {};

TEST_P(SharePanelTwitterTest, FailedPostOffersRetryWithTheSameAccountAndLogOut)
{
    openPanel();
    signInAndPost();
    // The network refuses from now on.
    Settings::setValue(u"services/twitterApi"_s, u"http://127.0.0.1:9"_s);

    choose(SharePanel::TwitterSegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 30000))
        << "signed in: straight to the post view";
    // Holding the account keeps it alive during the retry. With a plain pointer, a new account
    // could land at the address of a freed one, and the comparison below would pass by chance.
    const std::shared_ptr<SocialAccount> account = share()->socialAccount();
    QTest::mouseClick(share()->postButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->alert() && share()->alert()->isVisible(); }, 30000));
    screenshot(u"failure-alert"_s, share()->alert());
    ASSERT_TRUE(answerAlert(u"공유 실패"_s, u"재시도"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 30000))
        << "retry shows the post view again";
    EXPECT_EQ(share()->socialAccount(), account) << "with the same account";

    // The network still refuses, so this second attempt fails as well and brings the alert back,
    // this time to be answered with the log-out button.
    QTest::mouseClick(share()->postButton(), Qt::LeftButton);
    ASSERT_TRUE(answerAlert(u"공유 실패"_s, u"로그아웃"_s));
    ASSERT_TRUE(answerAlert(u"로그아웃 완료"_s, u"확인"_s));
    QString stored;
    EXPECT_EQ(Keychain::read(u"twitter"_s, &stored), Keychain::Lookup::Missing) << "the stored login is gone";
    EXPECT_EQ(share()->socialAccount(), nullptr);
}

TEST_P(SharePanelTwitterTest, APinShownByAnotherSiteSignsNobodyIn)
{
    // A second server has a port of its own, so its address differs from that of the network. Its
    // page has the same element and the same PIN as the genuine one, which leaves the address as
    // the difference that counts.
    FakeHttpServer elsewhere;
    elsewhere.on("GET", "/pin",
                 {200,
                  "<html><body style=\"font-family: sans-serif\"><h3>Sign in to continue</h3>"
                  "<div id=\"oauth_pin\"><code>8675309</code></div></body></html>",
                  "text/html",
                  {},
                  0,
                  false,
                  false});
    // The share starts on the network's own authorization address and is sent on from there, so
    // the helper reaches the other site by a redirect and not by an address given to it.
    server.on("GET", "/oauth/authorize",
              {302, "", "text/html", {{"Location", (elsewhere.baseUrl() + u"/pin"_s).toUtf8()}}, 0, false, false});
    openPanel();
    choose(SharePanel::TwitterSegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !elsewhere.requests().isEmpty(); }, 30000))
        << "the other site's page was loaded";
    // That something does not happen can be checked only after leaving it time to happen. The page
    // has been requested by now, and this is the time in which its PIN could be read and sent.
    QTest::qWait(1500);
    settle();
    screenshot(u"sign-in"_s);
    EXPECT_EQ(share()->postOverlay(), nullptr);
    EXPECT_NE(share()->signInOverlay(), nullptr) << "still signing in";
    EXPECT_FALSE(log().contains(SharePanel::tokensSavedLog));
    // The panel could fail an exchange quietly, so the server's own list of requests is searched
    // for one.
    for (const FakeHttpRequest& request : server.requests())
        EXPECT_NE(request.path, "/oauth/access_token") << "no exchange was attempted";
    // Closing the overlay is how a user gives up: the account is let go and the blur is taken off.
    QTest::mouseClick(share()->signInOverlay()->findChild<QAbstractButton*>(u"closeButton"_s), Qt::LeftButton);
    EXPECT_EQ(share()->socialAccount(), nullptr);
    EXPECT_TRUE(Effects::filterName(panel->view()).isEmpty());
}

TEST_P(SharePanelTwitterTest, CounterCountsDownToRed)
{
    openPanel();
    signInAndPost();
    choose(SharePanel::TwitterSegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 30000));
    QPlainTextEdit* text = share()->statusTextView();
    // The counter shows 140 less the length. At 140 it reads 0 and the status may still be posted;
    // at 141 it reads -1, turns red and the button is disabled. The last case, 139, shows that the
    // red goes away again, and the first that an empty status leaves the button enabled.
    const struct {
        qsizetype length;
        const char* counter;
        bool red;
    } cases[] = {{0, "140", false}, {140, "0", false}, {141, "-1", true}, {139, "1", false}};
    for (const auto& c : cases) {
        // Hangul counts one unit a character, as the network counts it.
        text->setPlainText(QString(c.length, u'가'));
        EXPECT_EQ(share()->counter()->text(), QString::fromLatin1(c.counter)) << c.length;
        EXPECT_EQ(share()->postButton()->isEnabled(), !c.red) << c.length;
        const QString red = Effects::instance().redFilter().name;
        // With no filter set the name is expected to be empty, so an ordinary counter is compared
        // with an empty string.
        EXPECT_EQ(Effects::filterName(share()->counter()), c.red ? red : QString()) << c.length;
        EXPECT_EQ(Effects::filterName(share()->postButton()), c.red ? red : QString()) << c.length;
        if (c.length == 141)
            screenshot(u"post-red"_s);
    }
}

// However long the status, the counter stands in its own strip above the text: it covers
// neither the first line nor any part of the text's area.
TEST_P(SharePanelTwitterTest, TheCounterNeverCoversTheText)
{
    openPanel();
    signInAndPost();
    choose(SharePanel::TwitterSegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 30000));
    QPlainTextEdit* text = share()->statusTextView();
    QLabel* counter = share()->counter();
    // 80 characters fill several lines, 200 put the counter at -60, its widest text here, and one
    // character leaves the box nearly empty.
    for (const QString& status : {u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen"_s,
                                  QString(200, u'가'), u"x"_s}) {
        text->setPlainText(status);
        // Scrolls back to the top and puts the cursor on the first line, whose place is asked for
        // below.
        text->moveCursor(QTextCursor::Start);
        QTest::qWait(50);
        // The rectangles are all turned into global coordinates, since the coordinates of one
        // widget cannot be compared with those of another.
        const QRect counterArea(counter->mapToGlobal(QPoint(0, 0)), counter->size());
        // The viewport is the part in which text is drawn. The whole widget is larger, and the
        // counter is expected inside the widget but outside the viewport.
        const QRect textArea(text->viewport()->mapToGlobal(QPoint(0, 0)), text->viewport()->size());
        EXPECT_FALSE(counterArea.intersects(textArea)) << status.size();
        // cursorRect is relative to the viewport, so it is moved by the viewport's global corner.
        const QRect firstLine = text->cursorRect(text->textCursor()).translated(textArea.topLeft());
        EXPECT_FALSE(counterArea.intersects(firstLine)) << status.size();
        // The counter still sits on the text's box, at its top right.
        const QRect box(text->mapToGlobal(QPoint(0, 0)), text->size());
        EXPECT_TRUE(box.contains(counterArea)) << status.size();
        EXPECT_GT(counterArea.center().x(), box.center().x());
        // Of the three lengths only 80 lies in this range, so one picture is taken.
        if (status.size() > 50 && status.size() < 100)
            screenshot(u"post-long"_s);
    }
}

// serveSignInPages is not called here, so the page below is the one the helper finds, with a PIN
// other than the 8675309 the fakes accept.
TEST_P(SharePanelTwitterTest, AFailedSignInEndsTheShareWithoutThePostView)
{
    // The page shows a PIN the network does not know: both exchanges fail.
    server.on("GET", "/oauth/authorize",
              {200,
               "<html><body><div id=\"oauth_pin\"><code>0000000</code></div></body></html>",
               "text/html",
               {},
               0,
               false,
               false});
    openPanel();
    choose(SharePanel::TwitterSegment, u"공유..."_s);
    ASSERT_TRUE(answerAlert(u"로그인 실패"_s, u"확인"_s));
    settle();
    EXPECT_EQ(share()->postOverlay(), nullptr) << "no post view after a failed sign-in";
    EXPECT_EQ(share()->signInOverlay(), nullptr);
    EXPECT_EQ(share()->socialAccount(), nullptr) << "the share is over";
    EXPECT_TRUE(Effects::filterName(panel->view()).isEmpty());
    EXPECT_TRUE(log().contains(SharePanel::signInFailedLog));
    EXPECT_FALSE(log().contains(SharePanel::tokensSavedLog));
    EXPECT_TRUE(twitter.posted().isEmpty());
}

// An account whose stored login cannot be removed, as with a locked keyring.
class UnremovableLogin : public SocialAccount {
public:
    // Looks like a signed-in Twitter account, without a sign-in or a stored login behind it.
    UnremovableLogin()
    {
        setSocial(SocialTwitter);
        setVerified(true);
    }
    // Reports the failure without touching the keychain, so the panel's reaction can be tested
    // without a keyring that is really locked.
    bool deleteUserTokens() override { return false; }
};

TEST_P(SharePanelTwitterTest, ALogOutThatCouldNotRemoveTheLoginSaysSo)
{
    // The account is attached directly and the log-out is asked for directly, so neither the
    // opened panel nor a sign-in is needed.
    share()->setSocialAccount(std::make_shared<UnremovableLogin>());
    share()->askToLogOut();
    ASSERT_TRUE(answerAlert(u"로그아웃"_s, u"확인"_s));
    // Waits for the title and not just for any alert, because the confirmation answered a moment
    // ago may still be the current one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return share()->alert() && share()->alert()->windowTitle() == SharePanel::logoutFailedTitle(); }, 30000))
        << "not the notice of a log-out done";
    EXPECT_EQ(share()->alert()->text(), SharePanel::logoutFailedText());
    ASSERT_TRUE(answerAlert(SharePanel::logoutFailedTitle(), u"확인"_s));
}

INSTANTIATE_TEST_SUITE_P(Twitter, SharePanelTwitterTest, ::testing::Values(networks[0]),
                         [](const ::testing::TestParamInfo<Network>&) { return std::string("twitter"); });

} // namespace

namespace {

// The two open networks in the panel: the sign-in form, the Mastodon server's own authorization
// and code pages in the sign-in helper, and the post view counting as each network counts.
class SharePanelOpenNetworkTest : public SharePanelTest {
protected:
    // Gives null when no form is up or the form has no field of that name, so tests assert on the
    // result before they use it.
    QLineEdit* formField(const QString& name) const
    {
        return share()->signInForm() ? share()->signInForm()->findChild<QLineEdit*>(name) : nullptr;
    }
    // With no form up the note is empty, so a wait on its text simply goes on polling while the
    // form is replaced.
    QString formNote() const
    {
        QLabel* note = share()->signInForm() ? share()->signInForm()->findChild<QLabel*>(u"formNote"_s) : nullptr;
        return note ? note->text() : QString();
    }
    void submitForm()
    {
        ASSERT_TRUE(share()->signInForm());
        QTest::mouseClick(share()->signInForm()->findChild<QPushButton*>(u"signInButton"_s), Qt::LeftButton);
    }
    // Types the status and gives what the counter then says and whether the post button takes it.
    std::pair<QString, bool> countOf(const QString& status)
    {
        share()->statusTextView()->setPlainText(status);
        return {share()->counter()->text(), share()->postButton()->isEnabled()};
    }
    // Anything but a found entry gives no value: a missing login and a lookup that failed look the
    // same here.
    static std::optional<QString> storedText(const QString& key)
    {
        QString text;
        return Keychain::read(key, &text) == Keychain::Lookup::Found ? std::optional(text) : std::nullopt;
    }

    // Built on the server of the base class, which is complete before the members of this class
    // are made and is destroyed after them.
    FakeMastodon mastodon{server};
    FakeBluesky bluesky{server};
};

TEST_P(SharePanelOpenNetworkTest, MastodonSignsInOnTheServerNamedAndCountsAnAddressAs23)
{
    openPanel();
    selectRows({0});
    QSignalSpy posts(share(), &SharePanel::posted);
    choose(SharePanel::MastodonSegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->signInForm() != nullptr; }, 10000)) << "the server form";
    EXPECT_EQ(formNote(), SharePanel::mastodonFormNote());
    ASSERT_TRUE(formField(u"serverField"_s));
    // The plain http address must be turned down by the form itself: the note then speaks of
    // https, and the fake has seen no registration.
    formField(u"serverField"_s)->setText(u"http://mastodon.example"_s);
    submitForm();
    EXPECT_TRUE(formNote().contains(u"https"_s)) << formNote().toStdString();
    EXPECT_EQ(mastodon.registrations(), 0) << "nothing is sent to a plain http server";
    screenshot(u"mastodon-server"_s);

    // The user reads the server's authorization page before pressing Authorize, and the code
    // page stays while the code is exchanged: nothing is taken from the first, the sign-in
    // ends with the code of the second.
    mastodon.decision().hold();
    // Both gates are closed before the form is submitted, so the requests are sure to stop at
    // them. The test can then look at the state between the two pages without racing the helper.
    mastodon.exchange().hold();
    formField(u"serverField"_s)->setText(server.baseUrl());
    submitForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mastodon.decision().waiting(); }, 60000))
        << "the authorization page in the sign-in helper";
    screenshot(u"mastodon-authorize"_s);
    EXPECT_EQ(share()->postOverlay(), nullptr);
    EXPECT_TRUE(mastodon.liveTokens().isEmpty()) << "no code before the user allows";
    mastodon.decision().release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return mastodon.exchange().waiting(); }, 60000)) << "the code exchanged";
    screenshot(u"mastodon-code"_s);
    mastodon.exchange().release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 60000))
        << "the post view after the server's code page";
    screenshot(u"post-mastodon"_s);
    ASSERT_EQ(mastodon.liveTokens().size(), 1) << "one token, for the code the server's page showed";
    // The code reaches the server twice: in the query of the page that shows it, and in the body
    // of the request that exchanges it. The two lists must be equal, so one page shown and one
    // exchange made, with the same code.
    QStringList shown;
    QStringList exchanged;
    for (const FakeHttpRequest& request : server.requests()) {
        if (request.path == "/oauth/authorize/native")
            shown.append(QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(u"code"_s));
        else if (request.path == "/oauth/token")
            exchanged.append(formMap(request.body).value(u"code"_s));
    }
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(exchanged, shown) << "the code exchanged is the one the page showed";
    EXPECT_EQ(share()->signInForm(), nullptr);
    EXPECT_TRUE(log().contains(SharePanel::tokensSavedLog));
    ASSERT_TRUE(storedText(u"mastodon"_s));
    // The server's address is stored with the login, since a Mastodon token is valid only on the
    // server that issued it.
    EXPECT_TRUE(storedText(u"mastodon"_s)->contains(server.baseUrl()));
    EXPECT_TRUE(mastodon.refusals().isEmpty()) << mastodon.refusals().join(u", "_s).toStdString();

    const QString link = u"https://music.example/search?q="_s + QString(120, u'a');
    // 470 characters, a space and 23 for the address make 494, which leaves 6 of 500. The address
    // counts as 23 however long it is.
    EXPECT_EQ(countOf(QString(470, u'가') + u' ' + link), std::pair(u"6"_s, true)) << "571 units, 494 as counted";
    EXPECT_EQ(countOf(QString(501, u'가')), std::pair(u"-1"_s, false));
    // The family is several emoji joined into one visible character, and it counts as one: 500 - 1
    // = 499.
    EXPECT_EQ(countOf(u"👨‍👩‍👧‍👦"_s), std::pair(u"499"_s, true));
    const QString status = u"첫째 줄 & one "_s + link;
    share()->statusTextView()->setPlainText(status);
    QTest::mouseClick(share()->postButton(), Qt::LeftButton);
    ASSERT_TRUE(posts.wait(30000));
    EXPECT_TRUE(posts[0][0].toBool());
    ASSERT_EQ(mastodon.statuses().size(), 1);
    // The shorter count is for the counter alone: the status arrives with the address at its full
    // length.
    EXPECT_EQ(mastodon.statuses().first().text, status);
    EXPECT_EQ(share()->socialAccount(), nullptr) << "the share is over";
}

TEST_P(SharePanelOpenNetworkTest, BlueskyTakesAnAppPasswordOnlyAndCountsGraphemesAndBytes)
{
    openPanel();
    QSignalSpy posts(share(), &SharePanel::posted);
    choose(SharePanel::BlueskySegment, u"공유..."_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->signInForm() != nullptr; }, 10000)) << "the sign-in form";
    EXPECT_EQ(formNote(), SharePanel::blueskyFormNote());
    EXPECT_TRUE(formNote().contains(u"계정 비밀번호가 아니라 앱 비밀번호"_s));
    ASSERT_TRUE(formField(u"handleField"_s) && formField(u"passwordField"_s) && formField(u"serviceField"_s));
    EXPECT_EQ(formField(u"passwordField"_s)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(formField(u"serviceField"_s)->placeholderText(), server.baseUrl()) << "the service setting";
    // Tab runs through the fields, the sign-in button, then the close button.
    QStringList tabStops;
    // Walks the window's focus chain from the first field and notes what Tab would stop at:
    // visible, enabled widgets that take the Tab focus. It ends back at the start or after five
    // stops, so the rest of the window's chain is left out.
    QWidget* widget = formField(u"handleField"_s);
    do {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            tabStops.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != formField(u"handleField"_s) && tabStops.size() < 5);
    EXPECT_EQ(tabStops.join(u' ').toStdString(), "handleField passwordField serviceField signInButton closeButton");

    formField(u"handleField"_s)->setText(u"@"_s + FakeBluesky::handle);
    // The account's main password is recognised in the form and refused there. The loop below
    // looks through every request body to make sure that it was not sent.
    formField(u"passwordField"_s)->setText(FakeBluesky::accountPassword);
    submitForm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return formNote().contains(u"앱 비밀번호가 아닙니다"_s); }, 30000))
        << formNote().toStdString();
    screenshot(u"bluesky-sign-in"_s);
    EXPECT_EQ(bluesky.sessionsCreated(), 0);
    for (const FakeHttpRequest& request : server.requests())
        EXPECT_FALSE(request.body.contains(FakeBluesky::accountPassword.toUtf8())) << "never sent";

    // This one has the form of an app password but is not the right one, so it passes the form's
    // check and the refusal shown is the server's own message.
    formField(u"passwordField"_s)->setText(u"zzzz-zzzz-zzzz-zzzz"_s);
    submitForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return formNote().contains(u"Invalid identifier or password"_s); }, 30000))
        << formNote().toStdString();

    formField(u"passwordField"_s)->setText(FakeBluesky::appPassword);
    submitForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->postOverlay() != nullptr; }, 30000)) << "the post view";
    screenshot(u"post-bluesky"_s);
    ASSERT_TRUE(storedText(u"bluesky"_s));
    // What is kept is not the app password itself, so reading the keychain entry does not reveal
    // it.
    EXPECT_FALSE(storedText(u"bluesky"_s)->contains(FakeBluesky::appPassword));

    const QString family = u"👨‍👩‍👧‍👦"_s;
    EXPECT_EQ(countOf(QString(300, u'가')), std::pair(u"0"_s, true));
    EXPECT_EQ(countOf(QString(301, u'가')), std::pair(u"-1"_s, false));
    // Bluesky has two limits, 300 graphemes and 3000 bytes. One family is four emoji of 4 bytes
    // and three joiners of 3, so 25 bytes: 120 of them make exactly 3000. One more makes 3025, and
    // the button is disabled although the counter still shows 179 left.
    EXPECT_EQ(countOf(family.repeated(120)), std::pair(u"180"_s, true)) << "3000 bytes";
    EXPECT_EQ(countOf(family.repeated(121)), std::pair(u"179"_s, false)) << "3025 bytes";
    const QString status = u"첫눈 - 별빛소녀 https://goo.gl/yolvi"_s;
    share()->statusTextView()->setPlainText(status);
    QTest::mouseClick(share()->postButton(), Qt::LeftButton);
    ASSERT_TRUE(posts.wait(30000));
    EXPECT_TRUE(posts[0][0].toBool());
    ASSERT_EQ(bluesky.records().size(), 1);
    const QJsonObject facet = bluesky.records().first().value(u"facets"_s).toArray().first().toObject();
    // The index counts UTF-8 bytes, not characters. Six Hangul syllables of 3 bytes, three spaces
    // and a hyphen come before the address, so it starts at 18 + 4 = 22, and its 20 ASCII
    // characters end at 42. Counted in characters it would start at 10.
    EXPECT_EQ(facet.value(u"index"_s).toObject().value(u"byteStart"_s).toInt(), 22);
    EXPECT_EQ(facet.value(u"index"_s).toObject().value(u"byteEnd"_s).toInt(), 42);
}

TEST_P(SharePanelOpenNetworkTest, AFailedShareSaysWhatTheServerAnswered)
{
    openPanel();
    // Signs in and saves the login without the panel, so that the fast share finds it in the
    // keychain and no form comes up.
    auto account = BlueskyAccount::init();
    ASSERT_TRUE(account->signIn(FakeBluesky::handle, FakeBluesky::appPassword));
    ASSERT_TRUE(account->saveUserTokens());
    // Replaces the fake's answer for this one request, after the sign-in has gone through, so it
    // is the post that fails.
    server.onRequest("POST", "/xrpc/com.atproto.repo.createRecord", [](const FakeHttpRequest&) {
        return cannedAnswer(400, R"({"error":"InvalidRequest","message":"Record/text must be shorter"})");
    });
    choose(SharePanel::BlueskySegment, u"빠른 공유"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return share()->alert() && share()->alert()->isVisible(); }, 30000));
    // The alert shows the server's message followed by the HTTP status in brackets.
    EXPECT_EQ(share()->alert()->informativeText(), u"Record/text must be shorter (상태 400)"_s);
    screenshot(u"failure-bluesky"_s, share()->alert());
    ASSERT_TRUE(answerAlert(u"공유 실패"_s, u"확인"_s));
}

// The parameter is there only because the base class is parameterised; these tests name their
// network themselves, so they run once.
INSTANTIATE_TEST_SUITE_P(OpenNetworks, SharePanelOpenNetworkTest, ::testing::Values(networks[0]),
                         [](const ::testing::TestParamInfo<Network>&) { return std::string("open"); });

} // namespace

namespace {

// The application menu's quick share and log-out, with the whole application controller.
class ShareMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pointSocialServicesAt(server.baseUrl());
        for (const QString& key : keys)
            Keychain::remove(key);
        Settings::setValue(u"shareFormat"_s, u"[tag] [name] - [artist]"_s);
        std::shared_ptr<Song> song =
            Song::fromTrack(FakeTrack::fixed(u"menu-1"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
        // The song is current before the window is set up; the status of a quick share is made
        // from its name and artist.
        CurrentSong::instance().setSong(song);
        application.setUpWindow();
        application.prepareControls();
        application.nowPlayingView()->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(application.nowPlayingView()->window()));
    }

    void TearDown() override { CurrentSong::instance().setSong(nullptr); }

    // A login as the OAuth fake hands it out, stored as a sign-in leaves it.
    static void storeTwitterLogin()
    {
        // The stored form is the secret first, then '&', then the token. The other way round the
        // two would be read back swapped.
        ASSERT_TRUE(
            Keychain::write(u"twitter"_s, FakeOAuthNetwork::accessSecret + u'&' + FakeOAuthNetwork::accessToken));
    }

    // Asked for anew on each call, because the application releases the panel after a quick share
    // and makes another for the next, so a kept pointer could dangle.
    SharePanel* share() const { return application.searchPanel()->sharePanel(); }

    // The order matters: the log-out test fills the first four with made-up logins and signs in
    // for real to the last two.
    const QStringList keys = {u"twitter"_s, u"yozm"_s, u"facebook"_s, u"me2day"_s, u"mastodon"_s, u"bluesky"_s};
    FakeHttpServer server;
    FakeOAuthNetwork twitter{server, true};
    FakeMastodon mastodon{server};
    FakeBluesky bluesky{server};
    // Declared last so that it is destroyed first, while the server and the fakes it may still
    // talk to exist.
    Application application;
};

TEST_F(ShareMenuTest, QuickShareWithAStoredLoginPostsWithoutOverlayOrResize)
{
    storeTwitterLogin();
    // Opening the panel changes the window's height, so an unchanged geometry shows that the share
    // went out with the panel closed.
    const QRect frame = application.nowPlayingView()->window()->geometry();
    QSignalSpy posts(share(), &SharePanel::posted);
    application.menuItem(u"twitter"_s)->trigger();
    ASSERT_TRUE(posts.wait(30000));
    EXPECT_TRUE(posts[0][0].toBool());
    EXPECT_EQ(twitter.posted(), QStringList{u"#nowplaying Afterglow - The Marlows"_s});
    EXPECT_EQ(application.nowPlayingView()->window()->geometry(), frame) << "the window did not open";
    EXPECT_EQ(share()->postOverlay(), nullptr);
    EXPECT_EQ(share()->signInOverlay(), nullptr);
}

// A quick share with the panel closed makes the panel for its post only: the panel stays while
// the post is under way (longer than the panel's release delay), then goes, and the next quick
// share makes it again and posts as well.
TEST_F(ShareMenuTest, QuickShareFromTheClosedPanelReleasesItOnceThePostIsDone)
{
    storeTwitterLogin();
    // The answer takes 1.5 seconds longer than the release delay. A panel released by the clock
    // alone would be gone before its post ended, and the spy below would wait in vain.
    twitter.setPostDelayMs(Application::panelReleaseDelayMs + 1500);
    FloatingWindow* window = application.nowPlayingView()->window();
    // Looks for the panel among the window's children and not through the application, so the
    // check does not depend on what the application's own accessor does.
    const auto panelView = [&] { return window->findChild<QWidget*>(u"searchPanel"_s); };
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(panelView(), nullptr) << "round " << round;
        application.menuItem(u"twitter"_s)->trigger();
        ASSERT_NE(panelView(), nullptr) << "round " << round;
        // A QPointer becomes null when its object is destroyed, so it can tell that the panel has
        // gone without touching freed memory.
        const QPointer<SharePanel> sharing = share();
        QSignalSpy posts(sharing.data(), &SharePanel::posted);
        ASSERT_TRUE(posts.wait(30000)) << "round " << round << ": released before its post ended";
        EXPECT_TRUE(posts[0][0].toBool());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sharing.isNull() && panelView() == nullptr; },
                                    Application::panelReleaseDelayMs * 2 + 5000))
            << "round " << round << ": kept after the post";
        EXPECT_EQ(twitter.posted().size(), round + 1);
    }
}

TEST_F(ShareMenuTest, QuickShareDoesNothingWhileAnAccountIsAttached)
{
    storeTwitterLogin();
    // A Facebook account attached to the panel stands for a share that is not over yet. It must
    // still be attached afterwards, and the Twitter login, though stored, must not be used.
    const std::shared_ptr<SocialAccount> left = SharePanel::accountForSegment(SharePanel::FacebookSegment);
    application.searchPanel()->setSocialAccount(left);
    application.menuItem(u"twitter"_s)->trigger();
    QTest::qWait(500);
    EXPECT_EQ(application.searchPanel()->socialAccount(), left);
    EXPECT_TRUE(twitter.posted().isEmpty());
}

TEST_F(ShareMenuTest, LogOutForgetsAllSixLoginsOnlyWhenConfirmed)
{
    // These four need only an entry in the keychain; the text is never used to sign in.
    for (const QString& key : keys.mid(0, 4))
        ASSERT_TRUE(Keychain::write(key, u"secret&token"_s));
    // Real logins of the two open networks, so that their servers see the log-out.
    auto onMastodon = MastodonAccount::init();
    ASSERT_TRUE(onMastodon->setServer(server.baseUrl()));
    // Goes through the sign-in without a browser: requestToken gives the address of the
    // authorization page, the fake's allow() acts as the user who agrees and gives the code, and
    // accessToken exchanges it. A missing address becomes an empty URL.
    ASSERT_TRUE(onMastodon->accessToken(mastodon.allow(QUrl(onMastodon->requestToken().value_or(QString())))));
    ASSERT_TRUE(onMastodon->saveUserTokens());
    auto onBluesky = BlueskyAccount::init();
    ASSERT_TRUE(onBluesky->signIn(FakeBluesky::handle, FakeBluesky::appPassword));
    ASSERT_TRUE(onBluesky->saveUserTokens());
    // Fetches the current alert at each call, since the log-out shows first a question and then a
    // notice.
    const auto answer = [&](const QString& button) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return application.logoutAlert() && application.logoutAlert()->isVisible(); },
                                    10000));
        clickAlertButton(application.logoutAlert(), button);
    };
    QString text;
    application.menuItem(u"logout"_s)->trigger();
    EXPECT_EQ(application.logoutAlert()->windowTitle(), u"로그아웃"_s);
    answer(u"취소"_s);
    // Nothing signals that a log-out was not done, so it is given time to happen before the logins
    // are checked.
    QTest::qWait(300);
    for (const QString& key : keys)
        EXPECT_EQ(Keychain::read(key, &text), Keychain::Lookup::Found) << "cancelled: " << key.toStdString();

    application.menuItem(u"logout"_s)->trigger();
    answer(u"확인"_s);
    // The question may still be up just after the answer, so the wait is for the title of the
    // notice, which comes once the log-out is done.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return application.logoutAlert() && application.logoutAlert()->windowTitle() == u"로그아웃 완료"_s; },
        10000));
    EXPECT_EQ(application.logoutAlert()->text(),
              u"로그아웃이 완료되었습니다.\n공유를 다시 사용하시려면 로그인 하여 주십시오."_s);
    for (const QString& key : keys)
        EXPECT_EQ(Keychain::read(key, &text), Keychain::Lookup::Missing) << key.toStdString();
    // Forgetting the token here would leave it valid on the server, so the fakes are asked too:
    // one Mastodon token revoked, none live, and no Bluesky refresh token left.
    EXPECT_EQ(mastodon.revokedTokens().size(), 1) << "the token is revoked on the server";
    EXPECT_TRUE(mastodon.liveTokens().isEmpty());
    EXPECT_TRUE(bluesky.liveRefreshToken().isEmpty()) << "the session is ended";
    answer(u"확인"_s);
}

} // namespace
