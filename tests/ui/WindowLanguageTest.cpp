// The window, its menu, the preferences and the search panel in English: every text translated.

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "support/ScopedLanguage.h"
#include "support/WindowPictures.h"
#include "ui/Application.h"
#include "ui/FloatingWindow.h"
#include "ui/NowPlayingView.h"
#include "ui/PreferencesWindow.h"
#include "ui/SearchPanel.h"

using namespace Qt::StringLiterals;

namespace {

// Korean left in any text a person reads on the widget or its children, with where it is.
QStringList koreanTexts(const QWidget* root)
{
    // The range covers the composed Hangul syllables, which ordinary Korean text is made of;
    // single letters outside it are not found. Being static, the expression is built once for all
    // calls.
    static const QRegularExpression hangul(u"[\\x{AC00}-\\x{D7A3}]"_s);
    QStringList found;
    auto check = [&](const QString& where, const QString& text) {
        if (hangul.match(text).hasMatch())
            found.append(where + u": "_s + text);
    };
    // findChildren() returns descendants at every depth but not the widget itself, so the root is
    // added by hand.
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        const QString name = QString::fromLatin1(widget->metaObject()->className());
        check(name + u" title"_s, widget->windowTitle());
        check(name + u" tip"_s, widget->toolTip());
        check(name + u" accessible name"_s, widget->accessibleName());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            check(name, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            check(name, button->text());
        // Actions are checked apart from the widgets because their texts belong to no label or
        // button. An action without a tip of its own returns its text as the tip, so one Korean
        // text may be listed twice.
        for (const QAction* action : widget->actions()) {
            check(u"action"_s, action->text());
            check(u"action tip"_s, action->toolTip());
        }
    }
    return found;
}

// Collects the texts depth first: a submenu's title comes directly before its own items, and
// separators are left out. The result is one flat list in the order a reader meets the items.
void menuTexts(const QMenu* menu, QStringList& texts)
{
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        texts.append(item->text());
        if (item->menu())
            menuTexts(item->menu(), texts);
    }
}

} // namespace

TEST(WindowLanguageTest, TheMenuThePreferencesAndThePanelSpeakEnglish)
{
    // The language is installed before the Application exists, so that texts set while the window
    // and menu are built are already English. It is declared first and so also outlives the
    // application.
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    Application application;
    application.setUpWindow();
    application.prepareControls();
    FloatingWindow* window = application.nowPlayingView()->window();
    window->move(40, 40);
    window->show();
    // The labels get a track in Latin letters, so any Korean found in the window is its own text
    // and not a song's.
    application.nowPlayingView()->setStringOnInfoText1(u"The Marlows"_s, u"Afterglow"_s, u"Hush!"_s);

    QStringList titles;
    menuTexts(application.contextMenu(), titles);
    // The whole list is compared, so an item that is added, missing, moved or left untranslated
    // fails here, and the list must change along with the menu.
    EXPECT_EQ(titles,
              (QStringList{u"Help"_s,
                           u"Find Lyrics"_s,
                           u"Wider"_s,
                           u"Narrower"_s,
                           u"Always on Top"_s,
                           u"Lock (Click Through)"_s,
                           u"Preferences..."_s,
                           u"Lyrics Timing"_s,
                           u"0.1 s Earlier"_s,
                           u"0.1 s Later"_s,
                           u"0.5 s Earlier"_s,
                           u"0.5 s Later"_s,
                           u"Original Timing"_s,
                           u"Mark Lyrics as Wrong"_s,
                           u"Quick Share"_s,
                           u"Twitter"_s,
                           u"Facebook"_s,
                           u"Me2day"_s,
                           u"Yozm"_s,
                           u"Mastodon"_s,
                           u"Bluesky"_s,
                           u"Log Out"_s,
                           u"Hide"_s,
                           u"Quit"_s}));
    EXPECT_EQ(koreanTexts(window), QStringList());

    application.preferences()->openWindow();
    QWidget* preferences = application.preferences()->window();
    EXPECT_EQ(preferences->windowTitle(), u"Preferences"_s);
    EXPECT_EQ(koreanTexts(preferences), QStringList());

    // Pictures of the English window with its menu and of the preferences, to look at.
    QMenu* menu = application.contextMenu();
    // popup() returns at once, unlike exec(), which would block the test until the menu closed.
    // The wait lets the menu appear before its picture is taken.
    menu->popup(window->mapToGlobal(QPoint(60, 40)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    // The pictures go to the directory named by the environment variable, or to the temporary
    // directory when it is not set.
    const QString dir = qEnvironmentVariable("YOLVI_SCREENSHOT_DIR", QDir::tempPath());
    EXPECT_TRUE(windowWithMenu(window, menu).save(QDir(dir).filePath(u"english-menu.png"_s), "PNG"));
    menu->hide();
    EXPECT_TRUE(preferences->grab().save(QDir(dir).filePath(u"english-preferences.png"_s), "PNG"));
    preferences->hide();

    // The search panel, opened.
    application.searchPanel()->openOrClose(nullptr);
    // Opening the panel animates the window's geometry. Texts and picture are taken only after it
    // has settled, or the picture could show a half-open panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->geometryAnimating(); }, 5000));
    EXPECT_EQ(koreanTexts(window), QStringList());
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(u"english-panel.png"_s), "PNG"));
}
