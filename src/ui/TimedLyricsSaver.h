#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/LyricLine.h"
#include "platform/WorkQueue.h"
#include "providers/lyrics/LrclibPublisher.h"

class QWidget;
class Song;

// Where timed lines of a song go, each way after a question over the window: saved as LRC with
// headers from the track (the LRC file beside the audio file, an existing one replaced only after
// a second question, the lyrics tag, or both; a timing offset of the song written into the times
// when asked), or given to the open lyrics database LRCLIB after a confirmation that shows all
// that is sent, with the publish's progress and a cancel. Every question and outcome is an alert
// that does not block. The search panel's timing mode and its "save as LRC" use it; it needs no
// window of the panel's and no player but for a track's length. Main thread only.
class TimedLyricsSaver : public QObject {
    Q_OBJECT
public:
    // The question of a save, and its answers.
    static QString saveWhereText();
    static QStringList saveWhereAnswers();

    // How far the song's times are moved in the window (0 for none), offered to be written.
    using OffsetOf = std::function<int(const std::shared_ptr<Song>&)>;
    // Alerts go over `window`; a write into the tag waits in `tagWrites` for any other write of
    // the same owner (two writers of one file at once would lose the first change).
    TimedLyricsSaver(QWidget* window, WorkQueue& tagWrites, OffsetOf offsetOf, QObject* parent = nullptr);
    ~TimedLyricsSaver() override;
    Q_DISABLE_COPY_MOVE(TimedLyricsSaver)

    // The LRC text of timed lines of the song, headers from the track, times moved by offsetMs.
    static QString lrcText(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines, int offsetMs);

    // Asks where, then saves; says why not when there are no lines or the song has no file.
    void save(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines);
    // Asks, then publishes; says why not when the database would refuse the lines. One at a time.
    void publish(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines);

    // The progress of a publish while it runs, else null.
    QProgressDialog* publishProgress() const { return publishProgress_; }

signals:
    // An alert is up (it closes itself with its answer).
    void alertShown(QMessageBox* alert);
    // A save into the LRC file ("file", with its path) or the lyrics tag ("tag") has ended.
    void saveEnded(const QString& where, bool ok, const QString& path);
    // A publish has ended: published, or the reason it was not.
    void publishEnded(bool published, const QString& reason);

private:
    void saveFile(const std::shared_ptr<Song>& song, const QString& text, bool overwrite, bool thenTag);
    void saveTag(const std::shared_ptr<Song>& song, const QString& text);
    void startPublish(const LrclibPublisher::Submission& submission);
    // Shows an alert over the window (buttons: "확인" unless given) and says it is up.
    QMessageBox* alert(QMessageBox::Icon icon, const QString& text, const QString& informativeText,
                       const QStringList& buttons = {}, std::function<void(int)> answered = {});

    QPointer<QWidget> window_;
    WorkQueue& tagWrites_;
    OffsetOf offsetOf_;
    QPointer<TimedLyricsSaver> self_;
    QPointer<QProgressDialog> publishProgress_;
    std::shared_ptr<LrclibPublisher> publisher_;
    // One publish at a time, off the main thread.
    WorkQueue publishQueue_{1};
};
