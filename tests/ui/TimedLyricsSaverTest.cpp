// Saving and publishing timed lines as the search panel's timing mode and its "save as LRC" do,
// without a window, a player or the bus: the alerts answered as a user answers them, a real MP3
// file made by ffmpeg.

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/LrcParser.h"
#include "core/Song.h"
#include "support/AlertButtons.h"
#include "support/AudioFiles.h"
#include "support/ScopedLanguage.h"
#include "ui/TimedLyricsSaver.h"

using namespace Qt::StringLiterals;

namespace {

// Holds a saver together with all it needs, and collects each alert it shows so that a test can
// answer it. The order of the members matters: the paths are built from dir, and the saver takes
// tagWrites and a callback that reads offsetMs, so these come before it and are destroyed after
// it.
class TimedLyricsSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GeneratedAudio generated;
        generated.seconds = 3;
        ASSERT_TRUE(AudioFiles::make(audioPath, generated));
        // The slot runs directly when the signal is sent, so a test finds a new alert at the end
        // of the list as soon as save(), publish() or a click returns.
        QObject::connect(&saver, &TimedLyricsSaver::alertShown, [this](QMessageBox* box) { alerts.append(box); });
    }

    void TearDown() override
    {
        // A QPointer turns null when its box is deleted elsewhere, and deleting null does nothing.
        // What remains are boxes still alive, such as those a failed assertion left unanswered.
        for (const QPointer<QMessageBox>& box : alerts)
            delete box.data();
    }

    // A song of the test's audio file (or of none), with its tags.
    std::shared_ptr<Song> song(bool withFile, const QString& artist = u"The Marlows"_s) const
    {
        auto made = std::make_shared<Song>();
        made->setName(u"Afterglow"_s);
        made->setArtist(artist);
        made->setAlbum(u"Hush!"_s);
        if (withFile)
            made->setLocation(QUrl::fromLocalFile(audioPath));
        return made;
    }

    QTemporaryDir dir;
    QString audioPath = dir.filePath(u"a.mp3"_s);
    QString lrcPath = dir.filePath(u"a.lrc"_s);
    const QList<LyricLine> lines{{2.0, u"하나"_s}, {4.5, u"둘"_s}};
    WorkQueue tagWrites{1};
    int offsetMs = 0;
    // The offset is read through the callback when the saver asks for it, so a test can change
    // offsetMs after the saver has been built.
    TimedLyricsSaver saver{nullptr, tagWrites, [this](const std::shared_ptr<Song>&) { return offsetMs; }};
    QList<QPointer<QMessageBox>> alerts;
};

// What cannot be saved or published is said at once, and nothing is asked, written or sent.
TEST_F(TimedLyricsSaverTest, WhatCannotBeSavedOrPublishedIsSaidAtOnce)
{
    // Each row breaks one condition: no timed lines, no file, or no artist for a publish. The song
    // always has a title and an album, so the last row is refused for its artist.
    const struct {
        const char* name;
        bool publish;
        bool withFile;
        bool withLines;
        QString artist;
        QString text;
        QString informativeText; // empty: any reason
    } cases[] = {
        {"a save without lines", false, true, false, u"The Marlows"_s, u"가사 저장 실패"_s,
         u"시간이 있는 줄이 없습니다."_s},
        {"a save of a song without a file", false, false, true, u"The Marlows"_s, u"가사 저장 실패"_s,
         u"이 곡은 파일이 없습니다."_s},
        {"a publish without lines", true, true, false, u"The Marlows"_s, u"LRCLIB에 올릴 수 없습니다."_s,
         u"시간이 있는 줄이 없습니다."_s},
        {"a publish the database would refuse", true, true, true, QString(), u"LRCLIB에 올릴 수 없습니다."_s, {}},
    };
    for (const auto& c : cases) {
        // New spies for each row start empty, so the checks below concern this row alone.
        QSignalSpy saved(&saver, &TimedLyricsSaver::saveEnded);
        QSignalSpy published(&saver, &TimedLyricsSaver::publishEnded);
        const qsizetype before = alerts.size();
        const QList<LyricLine> given = c.withLines ? lines : QList<LyricLine>();
        if (c.publish)
            saver.publish(song(c.withFile, c.artist), given);
        else
            saver.save(song(c.withFile, c.artist), given);
        // Exactly one more alert, with no events run in between: the refusal has to be shown
        // before the call returns.
        ASSERT_EQ(alerts.size(), before + 1) << c.name;
        QMessageBox* alert = alerts.last();
        ASSERT_TRUE(alert) << c.name;
        EXPECT_EQ(alert->icon(), QMessageBox::Warning) << c.name;
        EXPECT_EQ(alert->text(), c.text) << c.name;
        if (c.informativeText.isEmpty())
            EXPECT_FALSE(alert->informativeText().isEmpty()) << c.name;
        else
            EXPECT_EQ(alert->informativeText(), c.informativeText) << c.name;
        // No progress may be on show, since a refused publish must not have started.
        EXPECT_FALSE(saver.publishProgress()) << c.name;
        clickAlertButton(alert, u"확인"_s);
        EXPECT_TRUE(saved.isEmpty()) << c.name;
        EXPECT_TRUE(published.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(lrcPath)) << c.name;
    }
}

// The question says where the lines would go; cancelled, nothing is written. The LRC file gets
// the track's headers, and the window's offset only when its box is ticked.
TEST_F(TimedLyricsSaverTest, TheQuestionSaysWhereAndTheFileGetsTheHeadersAndTheOffsetWhenAsked)
{
    QSignalSpy saved(&saver, &TimedLyricsSaver::saveEnded);
    saver.save(song(true), lines);
    // One alert only: the question comes before any writing, and the success notice has not been
    // shown.
    ASSERT_EQ(alerts.size(), 1);
    QMessageBox* question = alerts.last();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), TimedLyricsSaver::saveWhereText());
    EXPECT_TRUE(question->informativeText().contains(u"a.lrc"_s)) << question->informativeText().toStdString();
    EXPECT_TRUE(question->informativeText().contains(u"a.mp3"_s)) << question->informativeText().toStdString();
    QStringList buttons;
    for (QAbstractButton* button : question->buttons())
        buttons.append(button->text());
    EXPECT_EQ(buttons, TimedLyricsSaver::saveWhereAnswers());
    // No offset, no box to write it with.
    EXPECT_FALSE(question->findChild<QCheckBox*>(u"writeOffset"_s));
    clickAlertButton(question, u"취소"_s);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(QFile::exists(lrcPath));

    // The offset of 500 ms is taken off each time: the first line at 2.0 s becomes 2.0 - 0.5 = 1.5
    // s, written as [00:01.50]. Without the tick it stays at [00:02.00], although the window has
    // an offset.
    const struct {
        bool withOffset;
        QString firstLine;
    } cases[] = {{false, u"[00:02.00]하나"_s}, {true, u"[00:01.50]하나"_s}};
    offsetMs = 500;
    for (const auto& c : cases) {
        // The file from the round before would bring up the question about replacing it, so each
        // round starts without one.
        QFile::remove(lrcPath);
        saved.clear();
        saver.save(song(true), lines);
        QMessageBox* box = alerts.last();
        ASSERT_TRUE(box);
        auto* check = box->findChild<QCheckBox*>(u"writeOffset"_s);
        ASSERT_TRUE(check);
        EXPECT_FALSE(check->isChecked());
        check->setChecked(c.withOffset);
        clickAlertButton(box, u"LRC 파일"_s);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved.at(0).at(0).toString(), u"file"_s);
        EXPECT_TRUE(saved.at(0).at(1).toBool());
        // Comparing as QFileInfo asks whether both paths lead to the same file, even if they are
        // spelled differently.
        EXPECT_EQ(QFileInfo(saved.at(0).at(2).toString()), QFileInfo(lrcPath));
        const std::optional<QString> text = LrcParser::readText(lrcPath);
        ASSERT_TRUE(text);
        // The length of 00:03 comes from the 3 seconds of generated audio, not from the last line
        // at 4.5 s. The line break after the first lyric makes sure that nothing follows its text.
        for (const QString& expected :
             {u"[ti:Afterglow]"_s, u"[ar:The Marlows]"_s, u"[al:Hush!]"_s, u"[length:00:03]"_s, c.firstLine + u'\n'})
            EXPECT_TRUE(text->contains(expected)) << expected.toStdString() << " in " << text->toStdString();
        // The click on the answer has added the success notice, so the last alert is no longer the
        // question.
        QMessageBox* done = alerts.last();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->text(), u"LRC 파일을 저장했습니다."_s);
        clickAlertButton(done, u"확인"_s);
    }
}

// An LRC file that cannot be replaced (it has a second name, which a replacement would split):
// the alert says why in the language in use, and the file stays as it was.
TEST_F(TimedLyricsSaverTest, AFileThatCannotBeReplacedSaysWhyInTheLanguageInUse)
{
    {
        // The inner block closes the file, which flushes the old line to disk before the link is
        // made and the saver looks at it.
        QFile file(lrcPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[00:01.00]old\n");
    }
    // A hard link gives the same file a second name, b.lrc. Writing a new file over a.lrc would
    // leave b.lrc with the old text, which is the case the saver has to refuse.
    ASSERT_EQ(::link(QFile::encodeName(lrcPath).constData(), QFile::encodeName(dir.filePath(u"b.lrc"_s)).constData()),
              0);
    const struct {
        QString language;
        QString fileAnswer, replaceAnswer, failed, reason, confirm;
    } cases[] = {
        {u"ko"_s, u"LRC 파일"_s, u"바꾸기"_s, u"LRC 파일 저장 실패"_s,
         u"%1 에는 예전 내용이 남게 될 다른 이름(하드 링크)이 있어 그대로 두었습니다"_s, u"확인"_s},
        {u"en"_s, u"LRC file"_s, u"Replace"_s, u"Could not save the LRC file"_s,
         u"%1 has other names (hard links) that would keep the old contents; it is left as it is"_s, u"OK"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        // Installed before save(), so that the alerts are worded in this language, and dropped at
        // the end of the round, before the next one is installed.
        ScopedLanguage language(c.language);
        ASSERT_TRUE(language.installed());
        QSignalSpy saved(&saver, &TimedLyricsSaver::saveEnded);
        saver.save(song(true), lines);
        // Each click brings up the next alert, so last() is read anew: first the question where to
        // save, then the one about replacing, then the failure.
        clickAlertButton(alerts.last(), c.fileAnswer);
        clickAlertButton(alerts.last(), c.replaceAnswer);
        QMessageBox* failed = alerts.last();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->icon(), QMessageBox::Warning);
        EXPECT_EQ(failed->text(), c.failed);
        // The message names the canonical path, so the expected text resolves symbolic links too;
        // a temporary directory may be reached through one.
        EXPECT_EQ(failed->informativeText(), c.reason.arg(QFileInfo(lrcPath).canonicalFilePath()));
        clickAlertButton(failed, c.confirm);
        // A failed save still ends with one saveEnded signal, its second argument false, so a
        // listener is not left waiting.
        ASSERT_EQ(saved.size(), 1);
        EXPECT_FALSE(saved.at(0).at(1).toBool());
        EXPECT_EQ(LrcParser::readText(lrcPath).value_or(QString()), u"[00:01.00]old\n"_s);
    }
}

} // namespace
