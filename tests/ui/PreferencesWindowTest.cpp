#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "ui/Autostart.h"
#include "ui/NowPlayingView.h"
#include "ui/PreferencesWindow.h"
#include "ui/ShadowedLabel.h"
#include "ui/FloatingWindow.h"
#include "ui/LyricsTimingView.h"
#include "core/LyricsTiming.h"
#include "ui/Application.h"

using namespace Qt::StringLiterals;

namespace {

QPointF labelOffset(Application& application)
{
    return qobject_cast<ShadowedLabel*>(application.nowPlayingView()->infoText3())->shadowOffset();
}

qreal labelRadius(Application& application)
{
    return qobject_cast<ShadowedLabel*>(application.nowPlayingView()->infoText3())->shadowBlurRadius();
}

} // namespace

// The slider opens where the window's opacity is, stores every move as "%f" and changes the
// window at once; the next start reads the stored value back.
TEST(PreferencesWindowTest, TheSliderStoresItsValueAndTheWindowFollowsIt)
{
    {
        Application application;
        application.setUpWindow();
        PreferencesWindow& preferences = *application.preferences();
        preferences.openWindow();
        // Nothing stored: the window is drawn at 0.8 and the slider says so.
        EXPECT_EQ(preferences.slider()->value(), 80);
        EXPECT_FALSE(Settings::contains(u"alphaValue"_s)) << "opening stores nothing";

        const struct {
            int position;
            const char* stored;
            double alpha;
            bool shadow;
            QPointF offset;
            qreal radius;
        } moves[] = {
            {40, "0.400000", 0.4, true, QPointF(0, 1), 0},  {0, "0.000000", 0, false, QPointF(0, 0), 1},
            {39, "0.390000", 0.39, true, QPointF(0, 0), 1}, {100, "1.000000", 1, true, QPointF(0, 1), 0},
            {40, "0.400000", 0.4, true, QPointF(0, 1), 0},
        };
        for (const auto& move : moves) {
            preferences.slider()->setValue(move.position);
            EXPECT_EQ(Settings::value(u"alphaValue"_s).toString(), QLatin1StringView(move.stored)) << move.position;
            FloatingWindow* window = application.nowPlayingView()->window();
            EXPECT_DOUBLE_EQ(window->backgroundAlpha(), move.alpha) << move.position;
            EXPECT_EQ(window->hasShadow(), move.shadow) << move.position;
            EXPECT_EQ(labelOffset(application), move.offset) << move.position;
            EXPECT_EQ(labelRadius(application), move.radius) << move.position;
        }
        // The keyboard moves it too.
        preferences.slider()->setFocus();
        QTest::keyClick(preferences.slider(), Qt::Key_Right);
        EXPECT_EQ(Settings::value(u"alphaValue"_s).toString(), u"0.410000"_s);
        preferences.slider()->setValue(40);
    }
    Application next;
    next.setUpWindow();
    EXPECT_DOUBLE_EQ(next.nowPlayingView()->window()->backgroundAlpha(), 0.4);
    next.preferences()->openWindow();
    EXPECT_EQ(next.preferences()->slider()->value(), 40);

    // A stored value that is no number: a clear window, and the slider agrees.
    Settings::setValue(u"alphaValue"_s, u"dark"_s);
    Application unreadable;
    unreadable.setUpWindow();
    unreadable.preferences()->openWindow();
    EXPECT_EQ(unreadable.preferences()->slider()->value(), 0);
    EXPECT_FALSE(unreadable.nowPlayingView()->window()->hasShadow());
}

// The format field stores what it holds on every change, the empty text too, and the button
// brings back the default. The window is written to yolvi-preferences.png in the temporary
// folder, for a person to look at.
TEST(PreferencesWindowTest, TheShareFormatIsStoredAsItIsTypedAndCanBeReset)
{
    Application application;
    application.setUpWindow();
    PreferencesWindow& preferences = *application.preferences();
    EXPECT_EQ(preferences.window(), nullptr) << "made when first opened";

    // Nothing stored: the field keeps what it has.
    preferences.openWindow();
    QLineEdit* field = preferences.format();
    EXPECT_EQ(field->text(), QString());
    Settings::setValue(u"shareFormat"_s, u"[name] by [artist]"_s);
    preferences.openWindow();
    EXPECT_EQ(field->text(), u"[name] by [artist]"_s);

    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(Settings::contains(u"shareFormat"_s));
    EXPECT_EQ(Settings::value(u"shareFormat"_s).toString(), QString());
    QTest::keyClicks(field, u"* [name]"_s);
    EXPECT_EQ(Settings::value(u"shareFormat"_s).toString(), u"* [name]"_s);

    QTest::mouseClick(preferences.resetButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), u"[tag] \"[lyrics]\" [name] - [artist] [youtube]"_s);
    EXPECT_EQ(Settings::value(u"shareFormat"_s).toString(), u"[tag] \"[lyrics]\" [name] - [artist] [youtube]"_s);

    preferences.window()->resize(preferences.window()->sizeHint());
    EXPECT_TRUE(preferences.window()->grab().save(QDir::temp().filePath(u"yolvi-preferences.png"_s), "PNG"));
}

TEST(PreferencesWindowTest, TheAutostartBoxWritesAndRemovesTheLoginEntry)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString entry = config.filePath(u"autostart/org.yolvi.Yolvi.desktop"_s);
    EXPECT_EQ(Autostart::entryPath(), entry);
    {
        Application application;
        PreferencesWindow& preferences = *application.preferences();
        preferences.openWindow();
        EXPECT_FALSE(preferences.autostartBox()->isChecked());

        preferences.autostartBox()->click();
        ASSERT_TRUE(QFile::exists(entry));
        EXPECT_TRUE(Autostart::enabled());
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
        EXPECT_TRUE(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("\nType=Application\n"));

        // Reopened, the box shows the entry that is there.
        preferences.window()->hide();
        preferences.openWindow();
        EXPECT_TRUE(preferences.autostartBox()->isChecked());
        preferences.autostartBox()->click();
        EXPECT_FALSE(QFile::exists(entry));
        EXPECT_FALSE(Autostart::enabled());
    }
    // An entry switched off by the desktop's own settings counts as off.
    ASSERT_TRUE(QDir().mkpath(config.filePath(u"autostart"_s)));
    {
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=yolvi\nHidden=true\n");
    }
    EXPECT_FALSE(Autostart::enabled());
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(PreferencesWindowTest, TheAutostartCommandIsOneArgumentWhateverThePathHolds)
{
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {u"/usr/bin/yolvi"_s, u"\"/usr/bin/yolvi\""_s},
        {u"/opt/my apps/yolvi"_s, u"\"/opt/my apps/yolvi\""_s},
        // Inside the quotes " ` $ \ are escaped; the desktop entry then doubles every backslash.
        {u"/a\"b$c`d\\e"_s, u"\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\""_s},
        // "%" would start a field code.
        {u"/home/100%/yolvi"_s, u"\"/home/100%%/yolvi\""_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Autostart::execArgument(c.path), c.exec) << c.path.toStdString();
    EXPECT_TRUE(Autostart::entry(u"/tmp/line\nbreak"_s).isEmpty());
}

// The two player lists show what is stored and store what is typed once editing ends.
TEST(PreferencesWindowTest, ThePlayerListsAreShownAndStored)
{
    Settings::setValue(u"preferredPlayers"_s, u"mpv, spotify"_s);
    Application application;
    application.setUpWindow();
    PreferencesWindow& preferences = *application.preferences();
    preferences.openWindow();
    EXPECT_EQ(preferences.preferredPlayers()->text(), u"mpv, spotify"_s);
    EXPECT_EQ(preferences.ignoredPlayers()->text(), QString());

    QLineEdit* ignored = preferences.ignoredPlayers();
    ignored->setFocus();
    QTest::keyClicks(ignored, u"firefox"_s);
    QTest::keyClick(ignored, Qt::Key_Return);
    EXPECT_EQ(Settings::value(u"ignoredPlayers"_s).toString(), u"firefox"_s);
    Settings::remove(u"preferredPlayers"_s);
    Settings::remove(u"ignoredPlayers"_s);
}

// The window is made when opened and goes when it is closed, keeping what was typed; the next
// opening makes it anew with what is stored.
TEST(PreferencesWindowTest, TheWindowIsMadeWhenOpenedAndGoesWhenClosed)
{
    Settings::remove(u"ignoredPlayers"_s);
    Settings::remove(u"alphaValue"_s);
    Application application;
    application.setUpWindow();
    PreferencesWindow& preferences = *application.preferences();
    EXPECT_EQ(preferences.window(), nullptr) << "made before it was opened";
    const qsizetype widgetsBefore = QApplication::allWidgets().size();

    for (int round = 0; round < 2; ++round) {
        preferences.openWindow();
        ASSERT_NE(preferences.window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preferences.window()));
        EXPECT_EQ(preferences.slider()->value(), round == 0 ? 80 : 40) << "round " << round;
        EXPECT_EQ(preferences.ignoredPlayers()->text(), round == 0 ? QString() : u"firefox"_s) << "round " << round;
        if (round == 0) {
            preferences.slider()->setValue(40);
            // Typed, and the window closed before the editing ended.
            preferences.ignoredPlayers()->setFocus();
            QTest::keyClicks(preferences.ignoredPlayers(), u"firefox"_s);
        }

        const QPointer<QWidget> closed = preferences.window();
        EXPECT_TRUE(closed->close());
        EXPECT_EQ(preferences.window(), nullptr) << "round " << round;
        EXPECT_EQ(preferences.slider(), nullptr) << "round " << round;
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 5000)) << "round " << round;
        EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "round " << round;
        EXPECT_EQ(Settings::value(u"ignoredPlayers"_s).toString(), u"firefox"_s) << "round " << round;
    }
    EXPECT_DOUBLE_EQ(application.nowPlayingView()->window()->backgroundAlpha(), 0.4);
    Settings::remove(u"ignoredPlayers"_s);
    Settings::remove(u"alphaValue"_s);
}

// The timing mode's reaction allowance: 0.15 s until set, stored as typed, what a timing takes,
// a stored value out of range or not a number read as the nearest allowed or the default.
TEST(PreferencesWindowTest, TheTimingAllowanceIsShownStoredAndBounded)
{
    Settings::remove(u"timingAllowance"_s);
    Application application;
    application.setUpWindow();
    PreferencesWindow& preferences = *application.preferences();
    preferences.openWindow();
    QDoubleSpinBox* allowance = preferences.timingAllowance();
    EXPECT_DOUBLE_EQ(allowance->value(), 0.15);
    EXPECT_FALSE(Settings::contains(u"timingAllowance"_s)) << "opening stores nothing";

    allowance->setFocus();
    allowance->selectAll();
    QTest::keyClicks(allowance, u"0.3"_s);
    QTest::keyClick(allowance, Qt::Key_Return);
    EXPECT_EQ(Settings::value(u"timingAllowance"_s).toString(), u"0.30"_s);
    EXPECT_DOUBLE_EQ(LyricsTimingView::storedAllowance(), 0.3);
    EXPECT_DOUBLE_EQ(LyricsTiming(u"a"_s, LyricsTimingView::storedAllowance()).allowanceSeconds(), 0.3);

    struct Stored {
        QString text;
        double read;
    };
    for (const Stored& stored : {Stored{u"7"_s, LyricsTiming::maxAllowanceSeconds}, Stored{u"-1"_s, 0.0},
                                 Stored{u"soon"_s, 0.15}, Stored{u"nan"_s, 0.15}}) {
        Settings::setValue(u"timingAllowance"_s, stored.text);
        EXPECT_DOUBLE_EQ(LyricsTimingView::storedAllowance(), stored.read) << stored.text.toStdString();
    }
    Settings::setValue(u"timingAllowance"_s, u"0.05"_s);
    preferences.openWindow();
    EXPECT_DOUBLE_EQ(preferences.timingAllowance()->value(), 0.05);
    Settings::remove(u"timingAllowance"_s);
}
