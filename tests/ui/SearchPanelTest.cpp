// The search panel as a user drives it: the real widgets (offscreen), clicks with QTest, the
// real player bridge against a fake MPRIS player, real MP3 files, and local fake lyrics and
// artwork sites. With YOLVI_SCREENSHOT_DIR set, each state of the panel is also written there
// as a PNG (scripts/screenshots).

#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

#include "core/AudioFileTags.h"
#include "core/Fingerprint.h"
#include "core/MprisPlayer.h"
#include "core/PlayerTestSupport.h"
#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Settings.h"
#include "providers/ArtworkFixtures.h"
#include "support/AudioFiles.h"
#include "support/FakeAlsong.h"
#include "support/FakeMprisPlayer.h"
#include "ui/NowPlayingView.h"
#include "ui/SearchPanel.h"
#include "ui/Effects.h"
#include "ui/FloatingWindow.h"

using namespace Qt::StringLiterals;
using namespace providertest;

namespace {

const QString musicSite = u"http://music.bugs.test"_s;
const QByteArray gomPath = "/cgi-bin/lyrics.cgi";

// Gom's answer: two timed lines; its lyrics text has a carriage return, as services send them.
const QByteArray gomAnswer = "<lyrics_reply result=\"0\"><body>\r\n\t\t<sync start=\"1000\">gom one</sync>\r\n\t\t"
                             "<sync start=\"2500\">gom two</sync>\r\n\t</body></lyrics_reply>";

namespace {

// The relative luminance of a colour and the contrast of two, as the accessibility guidelines
// reckon them (1 to 21; 3 is the least for a control's text or picture).
double luminance(QRgb pixel)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A control as it shows on a white desktop (the window is translucent): the contrast of its
// brightest pixel (its text or picture) against its own background (the middle of its left
// edge, where neither reaches), and that brightest pixel.
struct Look {
    double contrast = 0;
    QRgb brightest = 0;
};

Look lookOf(QWidget* window, QWidget* control, QRect part = {})
{
    QImage shot(window->size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, window->grab());
    }
    const QRect area = (part.isNull() ? control->rect() : part).translated(control->mapTo(window, QPoint(0, 0)));
    const QRgb background = shot.pixel(area.left() + 2, area.center().y());
    Look look;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (look.brightest == 0 || luminance(pixel) > luminance(look.brightest))
                look.brightest = pixel;
        }
    }
    look.contrast = contrast(look.brightest, background);
    return look;
}

} // namespace

class SearchPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        templates_ = new QTemporaryDir;
        GeneratedAudio generated;
        generated.seconds = 60; // long enough for both fingerprints
        generated.title = u"Afterglow"_s;
        generated.artist = u"The Marlows"_s;
        generated.album = u"Hush!"_s;
        ASSERT_TRUE(AudioFiles::make(templates_->filePath(u"a.mp3"_s), generated));
        generated.title = u"Nothing Like It"_s;
        generated.artist = u"Nobody"_s;
        generated.album = u"None"_s;
        generated.lyrics = u"B에 저장된 가사\n둘째 줄"_s;
        // Another format, so that its fingerprints are not A's.
        generated.format = u"flac"_s;
        ASSERT_TRUE(AudioFiles::make(templates_->filePath(u"b.flac"_s), generated));
    }
    static void TearDownTestSuite()
    {
        delete templates_;
        templates_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(templates_->filePath(u"a.mp3"_s), pathA));
        ASSERT_TRUE(QFile::copy(templates_->filePath(u"b.flac"_s), pathB));
        play(pathA, u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s);
        player.setPlaybackStatus(u"Playing"_s);
        Player::setShared(std::make_shared<MprisPlayer>(name));

        ASSERT_TRUE(alsong.know(QUrl::fromLocalFile(pathA),
                                FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!",
                                                       {"[00:01.00]alsong one", "[00:02.00]alsong two"})));
        gomKey = Fingerprint::md5OfFile(QUrl::fromLocalFile(pathA), 102400)->toLatin1();
        gom.onRequest("GET", gomPath, [this](const FakeHttpRequest& request) {
            FakeHttpAnswer answer = reply(
                200,
                request.query.contains(gomKey) ? gomAnswer : QByteArray("<lyrics_reply result=\"1\"></lyrics_reply>"));
            answer.delayMs = gomDelayMs;
            return answer;
        });
        serveArtwork();

        main = std::make_unique<NowPlayingView>();
        panel = std::make_unique<SearchPanel>(main.get());
        main->setSearchPanel(panel.get());
        // Where the panel opens without moving the window: room above and below.
        window()->move(100, window()->screen()->availableGeometry().top() + SearchPanel::edgeMove + 20);
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        ASSERT_TRUE(newSong());
        main->setStringOnInfoText1(u"The Marlows"_s, u"Afterglow"_s, u"Hush!"_s);
        main->showSubButton(true);
        ASSERT_TRUE(PlayerTest::waitFor([&] { return main->panelButton()->isEnabled(); }));
    }

    void TearDown() override
    {
        // Searches still running end against the fakes before they go.
        PlayerTest::waitFor([&] { return panel->searchesRunning() == 0; });
        panel.reset();
        main.reset();
        CurrentSong::instance().setSong(nullptr);
        Player::setShared(nullptr);
    }

    void play(const QString& path, const QString& title, const QString& artist, const QString& album)
    {
        FakeMprisTrack track;
        track.trackId = u"/org/yolvi/slot/0"_s;
        track.url = QUrl::fromLocalFile(path).toString();
        track.title = title;
        track.artist = artist;
        track.album = album;
        player.setTrack(track);
    }

    // What the sync loop does on a new track: a record of the player's current track.
    std::shared_ptr<Song> newSong()
    {
        std::shared_ptr<Song> song;
        PlayerTest::waitFor(
            [&] {
                song = Song::fromCurrentTrack();
                return song && song->location() == QUrl::fromLocalFile(currentPath);
            },
            10000);
        CurrentSong::instance().setSong(song);
        return song;
    }

    // Bugs lists a looser match than Coverholic, which answers later: only the ranking puts
    // Coverholic's cover first.
    void serveArtwork()
    {
        bugs.on("GET", "/album",
                reply(200,
                      (u"<dl class=\"albumInfo\"><a href=\""_s + musicSite
                       + u"/album/12345678\" class=\"t\"><strong>Hush</strong></a>"
                         "<a class=\"artistname\">The Marlows</a>"_s)
                          .toUtf8()));
        bugs.on("GET", "/album/images/original/123456/12345678.jpg",
                reply(200, artworktest::jpeg(20, 20, 0xcc3333), "image/jpeg"));
        coverholic.on("GET", "/",
                      reply(200,
                            "<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                            "<td class=\"rst_txt\"><p>Hush!</p><p>The Marlows</p></td>"));
        FakeHttpAnswer late = reply(200, artworktest::jpeg(30, 30, 0x3366cc), "image/jpeg");
        late.delayMs = coverholicDelayMs;
        coverholic.on("GET", "//c/1.jpg", late);
    }

    FloatingWindow* window() const { return main->window(); }

    void clickOpenControl() { QTest::mouseClick(main->panelButton(), Qt::LeftButton); }

    bool waitForWindowHeight(int height)
    {
        return PlayerTest::waitFor([&] { return window()->height() == height; }, 20000);
    }

    bool searchesEnded()
    {
        return PlayerTest::waitFor([&] {
            return panel->progressCount() == 0 && panel->searchesRunning() == 0
                && !panel->progressIndicator()->isVisibleTo(panel->view());
        });
    }

    bool transitionsEnded()
    {
        return PlayerTest::waitFor(
            [&] {
                return Effects::runningTransition(panel->albumView()).isEmpty()
                    && Effects::runningTransition(panel->lyricsView()).isEmpty()
                    && Effects::runningTransition(panel->lyricsView()->viewport()).isEmpty();
            },
            5000);
    }

    QStringList rows() const
    {
        QStringList texts;
        const LyricsLinesModel* source = panel->dataSource();
        for (int row = 0; row < source->rowCount(); ++row)
            texts.append(source->data(source->index(row)).toString());
        return texts;
    }

    static QColor shadowOf(QWidget* widget)
    {
        auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(widget->graphicsEffect());
        return shadow ? shadow->color() : QColor();
    }

    static void click(SegmentedControl* control, int segment)
    {
        QTest::mouseClick(control->segment(segment), Qt::LeftButton);
    }

    // With YOLVI_SCREENSHOT_DIR set, the window (or the widget) as a PNG named after the state.
    static void screenshot(QWidget* widget, const QString& state)
    {
        const QString dir = qEnvironmentVariable("YOLVI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(state + u".png"_s), "PNG"));
    }

    static inline QTemporaryDir* templates_ = nullptr;
    QTemporaryDir dir;
    QString pathA = dir.filePath(u"a.mp3"_s);
    QString pathB = dir.filePath(u"b.flac"_s);
    QString currentPath = pathA;
    QString name = PlayerTest::uniqueName("yolvipanel");
    FakeMprisPlayer player{name};
    FakeAlsong alsong;
    FakeHttpServer gom;
    QByteArray gomKey;
    int gomDelayMs = 0;
    int coverholicDelayMs = 300;
    FakeHttpServer bugs;
    FakeHttpServer coverholic;
    ScopedService alsongService{u"alsong"_s, alsong.server.baseUrl()};
    ScopedService gomService{u"gom"_s, gom.baseUrl()};
    ScopedService bugsSearch{u"bugsSearch"_s, bugs.baseUrl()};
    ScopedService bugsMusic{u"bugsMusic"_s, musicSite};
    ScopedService bugsImage{u"bugsImage"_s, bugs.baseUrl()};
    ScopedService coverholicSite{u"coverholic"_s, coverholic.baseUrl()};
    ScopedTimeout timeout{5000};
    std::unique_ptr<NowPlayingView> main;
    std::unique_ptr<SearchPanel> panel;
};

TEST_F(SearchPanelTest, OpenSearchPickEnlargeEditAndSaveIntoTheFile)
{
    const QRect closed = window()->geometry();
    screenshot(window(), u"1-closed"_s);
    clickOpenControl();
    ASSERT_TRUE(waitForWindowHeight(SearchPanel::openHeight));
    EXPECT_EQ(window()->geometry().bottom(), closed.bottom() + SearchPanel::edgeMove);
    EXPECT_EQ(window()->geometry().top(), closed.top() - SearchPanel::edgeMove);
    EXPECT_TRUE(panel->loaded());
    EXPECT_TRUE(panel->view()->isVisible());

    // Searching: the stored look (no artwork, no lyrics in the file), controls hidden, spinner.
    ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->progressIndicator()->isVisibleTo(panel->view()); }, 20000));
    EXPECT_TRUE(panel->progressText()->isVisibleTo(panel->view()));
    screenshot(window(), u"2-searching"_s);

    // Candidates: the first arrivals show at once, the pop-ups fill as the others come.
    ASSERT_TRUE(PlayerTest::waitFor(
        [&] { return panel->lyricsPopUpButton()->count() == 2 && panel->albumPopUpButton()->count() == 2; }));
    ASSERT_TRUE(searchesEnded());
    EXPECT_TRUE(panel->lyricsButton()->isVisible());
    EXPECT_TRUE(panel->lyricsPopUpButton()->isVisible());
    EXPECT_TRUE(panel->albumButton()->isVisible());
    EXPECT_EQ(shadowOf(panel->albumView()), QColor(0, 255, 0));
    EXPECT_EQ(shadowOf(panel->lyricsView()), QColor(0, 255, 0));
    EXPECT_EQ(panel->lyricsView()->geometry(),
              QRect(156, SearchPanel::openHeight - 39 - 353, panel->lyricsView()->width(), 353));
    const QList<Candidate> lyrics = CurrentSong::instance().song()->lyricsCandidates()->items();
    ASSERT_EQ(lyrics.size(), 2);
    EXPECT_EQ(
        panel->lyricsPopUpButton()->itemText(0),
        u"%1 - %2  (%3, %4)"_s.arg(*lyrics[0].name, *lyrics[0].artist, *lyrics[0].source).arg(*lyrics[0].accuracy));
    EXPECT_EQ(rows(), LyricsLinesModel(lyrics[0].lyricsString).array());
    EXPECT_TRUE(panel->albumPopUpButton()->itemText(0).startsWith(u"Hush!  (Coverholic, "_s))
        << panel->albumPopUpButton()->itemText(0).toStdString();
    EXPECT_TRUE(panel->albumPopUpButton()->itemText(1).startsWith(u"Hush  (Bugs, "_s));
    ASSERT_TRUE(transitionsEnded());
    screenshot(window(), u"3-candidates"_s);

    // Pick the second lyrics candidate.
    panel->lyricsPopUpButton()->setFocus();
    QTest::keyClick(panel->lyricsPopUpButton(), Qt::Key_Down);
    EXPECT_EQ(panel->lyricsPopUpButton()->currentIndex(), 1);
    EXPECT_EQ(rows(), LyricsLinesModel(lyrics[1].lyricsString).array());
    ASSERT_TRUE(transitionsEnded());
    screenshot(window(), u"4-second-picked"_s);

    // Enlarge the artwork, then close.
    click(panel->albumButton(), 0);
    ASSERT_TRUE(panel->overlay());
    EXPECT_EQ(Effects::filterName(panel->view()), u"blur"_s);
    auto* enlarged = panel->overlay()->findChild<QLabel*>(u"enlargedArtwork"_s);
    ASSERT_TRUE(enlarged);
    EXPECT_EQ(enlarged->geometry(), QRect(56, SearchPanel::openHeight - 47 - 320, 320, 320));
    screenshot(window(), u"5-enlarged"_s);
    QTest::mouseClick(panel->overlay()->findChild<QAbstractButton*>(u"closeButton"_s), Qt::LeftButton);
    EXPECT_FALSE(panel->overlay());
    EXPECT_TRUE(Effects::filterName(panel->view()).isEmpty());

    // Edit the lyrics: "확인" takes the text into the list, the file keeps its lyrics.
    click(panel->lyricsButton(), 0);
    ASSERT_TRUE(panel->overlay());
    auto* editor = panel->overlay()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), *panel->dataSource()->string());
    screenshot(window(), u"6-editor"_s);
    editor->selectAll();
    QTest::keyClicks(editor, u"first edit"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    editor->insertPlainText(u"고친 둘째 줄"_s);
    QTest::mouseClick(panel->overlay()->findChild<QPushButton*>(u"confirmButton"_s), Qt::LeftButton);
    EXPECT_FALSE(panel->overlay());
    EXPECT_EQ(rows(), QStringList({u"first edit"_s, u"고친 둘째 줄"_s}));
    EXPECT_FALSE(AudioFileTags::readLyrics(pathA).value_or(QString()).contains(u"고친"_s));

    // Save both sides; each returns to the stored look, now showing what the file holds.
    QList<QPair<QString, bool>> saves;
    QObject::connect(panel.get(), &SearchPanel::saveEnded, [&](const QString& side, bool ok) {
        saves.append({side, ok});
    });
    click(panel->lyricsButton(), 1);
    click(panel->albumButton(), 1);
    ASSERT_TRUE(PlayerTest::waitFor([&] { return saves.size() == 2; }));
    EXPECT_EQ(saves, (QList<QPair<QString, bool>>{{u"lyrics"_s, true}, {u"album"_s, true}}));
    EXPECT_EQ(AudioFileTags::readLyrics(pathA), u"first edit\n고친 둘째 줄"_s);
    const std::optional<QList<QByteArray>> pictures = AudioFileTags::readPictures(pathA);
    ASSERT_TRUE(pictures && !pictures->isEmpty());
    EXPECT_EQ(QImage::fromData(pictures->first()).size(), QSize(30, 30));
    // The cover goes into the file as it was fetched, not encoded anew.
    EXPECT_EQ(pictures->first(), artworktest::jpeg(30, 30, 0x3366cc));
    EXPECT_TRUE(AudioFiles::decodesCleanly(pathA));
    EXPECT_FALSE(panel->lyricsButton()->isVisible());
    EXPECT_FALSE(panel->albumButton()->isVisible());
    EXPECT_EQ(shadowOf(panel->albumView()), QColor(0, 0, 0));
    EXPECT_EQ(shadowOf(panel->lyricsView()), QColor(0, 0, 0));
    EXPECT_EQ(panel->lyricsView()->geometry(),
              QRect(156, SearchPanel::openHeight - 20 - 372, panel->lyricsView()->width(), 372));
    EXPECT_EQ(rows(), QStringList({u"first edit"_s, u"고친 둘째 줄"_s}));
    screenshot(window(), u"7-saved"_s);

    // Closing gives the window back its height and place.
    clickOpenControl();
    ASSERT_TRUE(waitForWindowHeight(SearchPanel::closedHeight));
    EXPECT_EQ(window()->geometry(), closed);
    EXPECT_FALSE(panel->loaded());
    EXPECT_FALSE(panel->view()->isVisible());
}

TEST_F(SearchPanelTest, ASaveAfterThePlayerMovedOnFailsWithTheAlertAndWritesNothing)
{
    clickOpenControl();
    ASSERT_TRUE(PlayerTest::waitFor(
        [&] { return panel->lyricsPopUpButton()->count() == 2 && panel->albumPopUpButton()->count() == 2; }));
    ASSERT_TRUE(searchesEnded());
    const QByteArray before = AudioFiles::contents(pathA);
    const QByteArray beforeB = AudioFiles::contents(pathB);

    // The player moves on; the loop has not noticed yet, so the panel still shows song A.
    play(pathB, u"Nothing Like It"_s, u"Nobody"_s, u"None"_s);
    ASSERT_TRUE(PlayerTest::waitFor([&] {
        auto now = Player::shared()->currentTrack()->location();
        return now && *now == QUrl::fromLocalFile(pathB);
    }));

    QList<QMessageBox*> alerts;
    QObject::connect(panel.get(), &SearchPanel::alertShown, [&](QMessageBox* alert) { alerts.append(alert); });
    bool saved = true;
    QObject::connect(panel.get(), &SearchPanel::saveEnded, [&](const QString&, bool ok) { saved = ok; });
    click(panel->lyricsButton(), 1);
    ASSERT_TRUE(PlayerTest::waitFor([&] { return alerts.size() == 1; }));
    EXPECT_FALSE(saved);
    QMessageBox* alert = alerts.first();
    EXPECT_EQ(alert->text(), u"가사 저장 실패"_s);
    EXPECT_EQ(alert->informativeText(), u"다시 시도하여 주십시오."_s);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), u"확인"_s);
    // The alert does not hold the event loop: the window goes on taking posted work.
    EXPECT_TRUE(alert->isVisible());
    main->setStringOnInfoText1(u"a"_s, u"b"_s, u"c"_s);
    EXPECT_TRUE(PlayerTest::waitFor([&] { return main->infoText2()->text() == u"b"_s; }, 3000));
    screenshot(alert, u"8-alert"_s);
    QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    ASSERT_TRUE(PlayerTest::waitFor([&] { return !alert->isVisible(); }, 3000));

    click(panel->albumButton(), 1);
    ASSERT_TRUE(PlayerTest::waitFor([&] { return alerts.size() == 2; }));
    EXPECT_EQ(alerts.last()->text(), u"앨범 사진 저장 실패"_s);

    // Neither file was touched, and the panel still shows the candidates.
    EXPECT_EQ(AudioFiles::contents(pathA), before);
    EXPECT_EQ(AudioFiles::contents(pathB), beforeB);
    EXPECT_TRUE(panel->lyricsButton()->isVisible());
    EXPECT_EQ(panel->lyricsPopUpButton()->count(), 2);
}

TEST_F(SearchPanelTest, ATrackChangeDuringASearchShowsOnlyTheNewSongsOutcome)
{
    gomDelayMs = 800;
    const std::shared_ptr<Song> songA = CurrentSong::instance().song();
    clickOpenControl();
    ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->progressIndicator()->isVisibleTo(panel->view()); }, 20000));

    // The loop notices the new track while A's lyrics search still waits for Gom.
    play(pathB, u"Nothing Like It"_s, u"Nobody"_s, u"None"_s);
    currentPath = pathB;
    QStringList candidateLooks;
    QObject::connect(panel.get(), &SearchPanel::lookShown, [&](const QString& side, bool candidates) {
        if (candidates)
            candidateLooks.append(side);
    });
    ASSERT_TRUE(newSong());
    panel->search();
    ASSERT_TRUE(searchesEnded());
    // A's outcome (an empty candidates look on B) never appeared.
    EXPECT_TRUE(candidateLooks.isEmpty()) << candidateLooks.join(u',').toStdString();

    // A's search ran to its end and kept its candidates in A's record...
    EXPECT_EQ(songA->lyricsCandidates()->count(), 2);
    // ...but the panel shows B: nothing found, so its stored lyrics and no pop-ups; only the
    // lyrics' 편집/저장 control stays, so that B's lyrics can still be typed and timed.
    EXPECT_EQ(rows(), QStringList({u"B에 저장된 가사"_s, u"둘째 줄"_s}));
    EXPECT_TRUE(panel->lyricsButton()->isVisible());
    EXPECT_FALSE(panel->lyricsPopUpButton()->isVisible());
    EXPECT_FALSE(panel->albumButton()->isVisible());
    EXPECT_EQ(panel->lyricsPopUpButton()->count(), 0);
    EXPECT_EQ(panel->albumPopUpButton()->count(), 0);
    ASSERT_TRUE(transitionsEnded());
    screenshot(window(), u"9-new-track-nothing-found"_s);
}

// Candidates show as their providers end: Bugs' cover first, then Coverholic's, which ranks
// above it. The preview follows the best one until the user picks an entry.
TEST_F(SearchPanelTest, CandidatesAppearAsTheyArriveAndAPickStaysPut)
{
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "picked" : "not picked");
        coverholicDelayMs = 900;
        serveArtwork();
        ASSERT_TRUE(newSong());
        clickOpenControl();
        ASSERT_TRUE(waitForWindowHeight(SearchPanel::openHeight));
        ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->albumPopUpButton()->count() == 1; }));
        EXPECT_TRUE(panel->albumPopUpButton()->itemText(0).startsWith(u"Hush  (Bugs, "_s));
        EXPECT_EQ(panel->albumImage()->size(), QSize(20, 20));
        EXPECT_TRUE(panel->albumButton()->isVisible());
        // Coverholic has not ended: the spinner still shows.
        EXPECT_TRUE(panel->progressIndicator()->isVisibleTo(panel->view()));
        if (pick)
            emit panel->albumPopUpButton()->activated(0);

        ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->albumPopUpButton()->count() == 2; }));
        EXPECT_TRUE(panel->albumPopUpButton()->itemText(0).startsWith(u"Hush!  (Coverholic, "_s));
        EXPECT_EQ(panel->albumPopUpButton()->currentIndex(), pick ? 1 : 0);
        EXPECT_EQ(panel->albumImage()->size(), pick ? QSize(20, 20) : QSize(30, 30));
        ASSERT_TRUE(searchesEnded());
        ASSERT_TRUE(transitionsEnded());
        if (!pick)
            screenshot(window(), u"10-grown-and-re-ranked"_s);
        clickOpenControl();
        ASSERT_TRUE(waitForWindowHeight(SearchPanel::closedHeight));
    }
}

TEST_F(SearchPanelTest, SearchWhileClosedDoesNothing)
{
    int looks = 0;
    QObject::connect(panel.get(), &SearchPanel::lookShown, [&] { ++looks; });
    panel->search();
    QTest::qWait(300);
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(panel->progressCount(), 0);
    EXPECT_TRUE(alsong.server.requests().isEmpty());
    EXPECT_TRUE(gom.requests().isEmpty());
    EXPECT_TRUE(bugs.requests().isEmpty());
    EXPECT_TRUE(coverholic.requests().isEmpty());
    EXPECT_EQ(window()->height(), SearchPanel::closedHeight);
}

TEST_F(SearchPanelTest, EscClosesAnOpenOverlay)
{
    clickOpenControl();
    ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->albumPopUpButton()->count() == 2; }));
    click(panel->albumButton(), 0);
    ASSERT_TRUE(panel->overlay());
    QTest::keyClick(panel->overlay(), Qt::Key_Escape);
    EXPECT_FALSE(panel->overlay());
    EXPECT_TRUE(Effects::filterName(panel->view()).isEmpty());
    EXPECT_TRUE(panel->loaded());
}

// A site that never answers holds no spinner past services/deadlineMs: the panel's searches end
// with what the other sites gave, as the command line's do. (The request time-out here is two
// minutes, so only the deadline can end them within the wait.)
TEST_F(SearchPanelTest, AHangingSiteEndsTheSpinnerAtTheDeadline)
{
    struct Restore {
        ~Restore()
        {
            Settings::remove(u"services/deadlineMs"_s);
            Settings::setValue(u"services/timeoutMs"_s, 5000);
        }
    } restore;
    gomDelayMs = 120000;
    Settings::setValue(u"services/timeoutMs"_s, 120000);
    Settings::setValue(u"services/deadlineMs"_s, 4000);
    clickOpenControl();
    ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->progressIndicator()->isVisibleTo(panel->view()); }, 20000));
    EXPECT_TRUE(PlayerTest::waitFor([&] { return !panel->progressIndicator()->isVisibleTo(panel->view()); }, 20000));
    EXPECT_FALSE(panel->progressText()->isVisibleTo(panel->view()));
    EXPECT_EQ(panel->progressCount(), 0);
    // Gom was asked and still holds the request; Alsong's candidate shows.
    EXPECT_FALSE(gom.requests().isEmpty());
    ASSERT_EQ(panel->lyricsPopUpButton()->count(), 1);
    EXPECT_TRUE(panel->lyricsPopUpButton()->itemText(0).contains(u"(Alsong, "_s));
    EXPECT_TRUE(panel->lyricsButton()->isVisible());
}

// Whatever the window's place, the opened panel stays on the screen: at the top edge the window
// grows downward, at the bottom edge it moves up; closing puts it back where it was.
TEST_F(SearchPanelTest, TheOpenedPanelStaysOnTheScreenAndClosesBackWhereItWas)
{
    const QRect area = window()->screen()->availableGeometry();
    const struct {
        const char* state;
        QPoint place;
    } places[] = {
        {"11-opened-at-top-left", area.topLeft()},
        {"12-opened-at-bottom", QPoint(area.left() + 40, area.bottom() + 1 - SearchPanel::closedHeight)},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.state);
        // The height reaches its end a step before the window's animation (220 ms) does.
        QTest::qWait(300);
        window()->move(place.place);
        ASSERT_TRUE(PlayerTest::waitFor([&] { return window()->pos() == place.place; }, 5000));
        const QRect closed = window()->geometry();
        clickOpenControl();
        ASSERT_TRUE(waitForWindowHeight(SearchPanel::openHeight));
        EXPECT_TRUE(area.contains(window()->geometry()));
        EXPECT_EQ(window()->geometry(), SearchPanel::openFrame(closed, area));
        EXPECT_TRUE(panel->view()->isVisible());
        ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->albumPopUpButton()->count() == 2; }));
        ASSERT_TRUE(searchesEnded());
        ASSERT_TRUE(transitionsEnded());
        screenshot(window(), QString::fromLatin1(place.state));
        clickOpenControl();
        ASSERT_TRUE(waitForWindowHeight(SearchPanel::closedHeight));
        EXPECT_EQ(window()->geometry(), closed);
    }
}

// Where the opened window goes for a closed frame on a screen's available area.
TEST(SearchPanelPlacement, TheOpenFrameStaysInsideItsScreen)
{
    const int closedHeight = SearchPanel::closedHeight;
    const int openHeight = SearchPanel::openHeight;
    const struct {
        const char* name;
        QRect screen;
        QPoint closedAt;
        int openTop;
    } cases[] = {
        {"room both ways: both edges move", {0, 0, 1280, 1024}, {100, 400}, 400 - SearchPanel::edgeMove},
        {"top left: grows downward", {0, 0, 1280, 1024}, {0, 0}, 0},
        {"near the top: moves down just enough", {0, 0, 1280, 1024}, {0, 100}, 0},
        {"bottom edge: moves up", {0, 0, 1280, 1024}, {0, 1024 - closedHeight}, 1024 - openHeight},
        {"a second screen's top", {1280, 200, 1920, 1080}, {1300, 200}, 200},
        {"a screen lower than the window: the top edge stays on it", {0, 0, 800, 500}, {0, 300}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect closed(c.closedAt, QSize(400, closedHeight));
        const QRect open = SearchPanel::openFrame(closed, c.screen);
        EXPECT_EQ(open, QRect(c.closedAt.x(), c.openTop, 400, openHeight));
    }
    // Without a screen the edges move as they always do.
    EXPECT_EQ(SearchPanel::openFrame(QRect(0, 0, 400, closedHeight), QRect()),
              QRect(0, -SearchPanel::edgeMove, 400, openHeight));
}

// The spinner shows while the count of search tasks is above 0.
TEST_F(SearchPanelTest, ProgressCount)
{
    struct Case {
        const char* name;
        QList<int> steps; // 1 counts in, 0 counts out, -1 is a reset
        qint64 count;
        bool spinning;
    };
    const Case cases[] = {
        {"one task", {1}, 1, true},
        {"two tasks, one ended", {1, 1, 0}, 1, true},
        {"both ended", {1, 1, 0, 0}, 0, false},
        {"never below zero", {0, 0}, 0, false},
        {"below zero, then one", {0, 1}, 1, true},
        {"a reset takes one off", {1, 1, -1}, 1, true},
        {"after a reset the first end hides it", {1, 1, -1, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (panel->progressCount() > 0)
            panel->showProgressIndicator(false);
        for (int step : c.steps) {
            if (step < 0)
                panel->reset();
            else
                panel->showProgressIndicator(step == 1);
        }
        EXPECT_EQ(panel->progressCount(), c.count);
        EXPECT_TRUE(PlayerTest::waitFor(
            [&] { return panel->progressIndicator()->isVisibleTo(panel->view()) == c.spinning; }, 2000));
        EXPECT_EQ(panel->progressText()->isVisibleTo(panel->view()), c.spinning);
    }
}

} // namespace

// The panel button and the panel's controls stay legible in each of their looks: the text or
// picture stands out from the control's background under the pointer, pressed and disabled as
// well as at rest, and a disabled control looks dimmer than an enabled one.
TEST_F(SearchPanelTest, EveryControlIsLegibleInEveryLook)
{
    clickOpenControl();
    ASSERT_TRUE(waitForWindowHeight(SearchPanel::openHeight));
    ASSERT_TRUE(PlayerTest::waitFor([&] { return panel->progressCount() == 0; }, 30000));
    panel->showAlbumButtons(true);
    panel->showLyricsButtons(true);
    // The looks are those of the panel at rest: the lyrics' arrival sweeps the copier's bright
    // band down the list for a moment, which would stand in every picture taken meanwhile.
    ASSERT_TRUE(transitionsEnded());
    QTest::qWait(100);
    QWidget* panelButton = main->panelButton();
    const QList<QPair<const char*, QWidget*>> controls{
        {"panel button", panelButton},
        {"artwork segment", panel->albumButton()->segment(0)},
        {"lyrics segment", panel->lyricsButton()->segment(1)},
        {"artwork pop-up", panel->albumPopUpButton()},
        {"lyrics pop-up", panel->lyricsPopUpButton()},
    };
    for (const auto& [what, control] : controls) {
        ASSERT_TRUE(control->isVisible()) << what;
        const QPoint middle = control->rect().center();
        QTest::mouseMove(window(), QPoint(5, 5));
        QTest::qWait(50);
        const Look rest = lookOf(window(), control);
        EXPECT_GE(rest.contrast, 3) << what << " at rest";

        QTest::mouseMove(control, middle);
        QTest::qWait(50);
        EXPECT_TRUE(control->underMouse()) << what;
        const Look hover = lookOf(window(), control);
        EXPECT_GE(hover.contrast, 3) << what << " under the pointer";
        if (control == panelButton)
            screenshot(window(), u"panel-button-hover"_s);

        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->setDown(true);
            QTest::qWait(50);
            EXPECT_GE(lookOf(window(), control).contrast, 3) << what << " pressed";
            button->setDown(false);
        }
        QTest::mouseMove(window(), QPoint(5, 5));
        // The panel button is hidden while it is off; every other control shows its disabled look.
        if (control != panelButton) {
            control->setEnabled(false);
            QTest::qWait(50);
            const Look disabled = lookOf(window(), control);
            EXPECT_GE(disabled.contrast, 3) << what << " disabled";
            EXPECT_LT(luminance(disabled.brightest), luminance(rest.brightest))
                << what << ": disabled looks like enabled";
            control->setEnabled(true);
        }
    }

    // A line of the lyrics list under the pointer keeps its white text readable too.
    QWidget* rows = panel->lyricsView()->viewport();
    const QAbstractItemModel* lines = panel->lyricsView()->model();
    int withText = 0;
    while (withText < lines->rowCount() && lines->index(withText, 0).data().toString().trimmed().isEmpty())
        ++withText;
    ASSERT_LT(withText, lines->rowCount());
    const QRect row = panel->lyricsView()->visualRect(lines->index(withText, 0));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseMove(rows, row.center());
    QTest::qWait(50);
    EXPECT_GE(lookOf(window(), rows, row).contrast, 3) << "a lyrics line under the pointer";
    screenshot(window(), u"lyrics-line-hover"_s);
}
