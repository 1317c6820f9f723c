/*
 * Takes timed lyrics from a question to a file, a tag or an upload, without blocking the main
 * thread. save() asks first and hands the text to saveFile or saveTag, while publish() checks and
 * confirms a submission before startPublish sends it. Slow work runs on work queues and posts its
 * result back to the main thread, where alerts are shown and signals emitted. Callbacks carry a
 * copy of self_ and test it first, because an alert or a queued task may outlive the saver.
 */
#include "ui/TimedLyricsSaver.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "core/AudioFileTags.h"
#include "core/CurrentSong.h"
#include "core/LrcFile.h"
#include "core/LrcParser.h"
#include "core/Player.h"
#include "core/Song.h"
#include "core/SyncOffsets.h"
#include "core/TrackWriter.h"
#include "platform/MainThread.h"
#include "ui/PanelWidgets.h"

using namespace Qt::StringLiterals;

QString TimedLyricsSaver::saveWhereText()
{
    return tr("싱크 가사를 어디에 저장할까요?");
}
// The order is a contract with save(), which reads the answer by index: 0 is the file, 1 the tag,
// 2 both and 3 cancel.
QStringList TimedLyricsSaver::saveWhereAnswers()
{
    return {tr("LRC 파일"), tr("가사 태그"), tr("둘 다"), tr("취소")};
}

namespace {

// Gives nothing for a null song, a song without a location or a location that is not a local file.
std::optional<QString> localFileOf(const std::shared_ptr<Song>& song)
{
    const std::optional<QUrl> location = song ? song->location() : std::nullopt;
    if (!location || !location->isLocalFile())
        return std::nullopt;
    return location->toLocalFile();
}

// The track's length: the audio file's, else what the player says while the song plays.
std::optional<double> lengthOf(const std::shared_ptr<Song>& song)
{
    if (const std::optional<QString> path = localFileOf(song)) {
        if (const std::optional<double> seconds = AudioFileTags::readTextTags(*path).seconds)
            return seconds;
    }
    // The player can speak only for its current track, so it is asked only when that is this very
    // song.
    const std::shared_ptr<Player> player = Player::shared();
    if (player && song && CurrentSong::instance().song() == song)
        return player->currentTrack()->duration();
    return std::nullopt;
}

QString lengthText(std::optional<double> seconds)
{
    if (!seconds)
        return TimedLyricsSaver::tr("알 수 없음");
    // Rounding to whole seconds comes before the split, so 179.6 becomes 180 and shows as 3:00
    // instead of 2:60.
    const long whole = std::lround(*seconds);
    return u"%1:%2"_s.arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

} // namespace

TimedLyricsSaver::TimedLyricsSaver(QWidget* window, WorkQueue& tagWrites, OffsetOf offsetOf, QObject* parent)
    : QObject(parent)
    , window_(window)
    , tagWrites_(tagWrites)
    , offsetOf_(std::move(offsetOf))
    , self_(this)
{
}

// Once the saver is gone, an outcome posted later finds self null and is dropped.
TimedLyricsSaver::~TimedLyricsSaver()
{
    // A publish still running is given up; its worker ends before the queue goes.
    if (publisher_)
        publisher_->cancel();
}

QMessageBox* TimedLyricsSaver::alert(QMessageBox::Icon icon, const QString& text, const QString& informativeText,
                                     const QStringList& buttons, std::function<void(int)> answered)
{
    QMessageBox* box =
        PanelWidgets::showAlert(window_, icon, QString(), text, informativeText,
                                buttons.isEmpty() ? QStringList{tr("확인")} : buttons, std::move(answered));
    emit alertShown(box);
    return box;
}

QString TimedLyricsSaver::lrcText(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines, int offsetMs)
{
    LrcFile::Tags tags;
    if (song) {
        tags.title = song->name();
        tags.artist = song->artist();
        tags.album = song->album();
    }
    tags.lengthSeconds = lengthOf(song);
    return LrcFile::format(lines, tags, offsetMs);
}

void TimedLyricsSaver::save(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines)
{
    const std::optional<QString> path = localFileOf(song);
    // Both refusals share one alert; when both apply, the missing lines are the reason given.
    if (lines.isEmpty() || !path) {
        alert(QMessageBox::Warning, tr("가사 저장 실패"),
              lines.isEmpty() ? tr("시간이 있는 줄이 없습니다.") : tr("이 곡은 파일이 없습니다."));
        return;
    }
    // Read once, when the question opens, so the value named on the check box is the one written
    // even if the song's offset changes before the answer.
    const int offset = offsetOf_ ? offsetOf_(song) : 0;
    const QFileInfo audio(*path);
    // This name is only for the question; the path really written comes from saveSidecar. Without
    // an existing LRC file it is built from the audio file's name, losing only the last suffix:
    // "a.b.mp3" gives "a.b.lrc".
    const QString lrcName = LrcParser::sidecarFor(*path).value_or(audio.completeBaseName() + u".lrc"_s);
    // Made after the box, read when it is answered.
    const auto withOffset = std::make_shared<QPointer<QCheckBox>>();
    QMessageBox* box =
        PanelWidgets::showAlert(window_, QMessageBox::Question, QString(), saveWhereText(),
                                tr("LRC 파일: %1\n가사 태그: %2").arg(QFileInfo(lrcName).fileName(), audio.fileName()),
                                saveWhereAnswers(), [this, self = self_, song, lines, offset, withOffset](int answer) {
                                    // Cancel, index 3, ends here like every other index outside 0
                                    // to 2, and no saveEnded follows.
                                    if (!self || answer < 0 || answer > 2)
                                        return;
                                    // The pointer inside withOffset is null when the song has no
                                    // offset, since no check box was made, and also once the check
                                    // box is destroyed; both write the times unmoved.
                                    const int written = *withOffset && (*withOffset)->isChecked() ? offset : 0;
                                    const QString text = lrcText(song, lines, written);
                                    // "Both" starts with the file and passes thenTag, so the tag
                                    // is written only after the file has succeeded.
                                    if (answer == 1)
                                        saveTag(song, text);
                                    else
                                        saveFile(song, text, false, answer == 2);
                                });
    if (offset != 0) {
        // An offset chosen for the track goes into the times only when asked.
        auto* check = new QCheckBox(tr("이 곡의 싱크 조절 값(%1)을 시간에 반영").arg(SyncOffsets::label(offset)), box);
        check->setObjectName(u"writeOffset"_s);
        box->setCheckBox(check);
        *withOffset = check;
    }
    emit alertShown(box);
}

void TimedLyricsSaver::saveFile(const std::shared_ptr<Song>& song, const QString& text, bool overwrite, bool thenTag)
{
    const QString path = localFileOf(song).value_or(QString());
    QString target;
    QString error;
    // The first attempt comes with overwrite false; a yes to the question below calls this method
    // again with true, and thenTag is carried along.
    const LrcFile::Saved saved = LrcFile::saveSidecar(path, text, overwrite, target, error);
    if (saved == LrcFile::Saved::AlreadyThere) {
        // Never replaced without a second yes.
        alert(QMessageBox::Question, tr("%1 파일이 이미 있습니다.").arg(QFileInfo(target).fileName()),
              tr("새 싱크 가사로 바꾸시겠습니까?"), {tr("바꾸기"), tr("취소")},
              [this, self = self_, song, text, thenTag, target](int answer) {
                  if (!self)
                      return;
                  // Declining ends the whole save: it is reported as a failed file save, and a tag
                  // write that was to follow is not made.
                  if (answer == 0)
                      saveFile(song, text, true, thenTag);
                  else
                      emit saveEnded(u"file"_s, false, target);
              });
        return;
    }
    const bool ok = saved == LrcFile::Saved::Written;
    // A success that leads on to the tag shows no alert here, because saveTag brings its own.
    if (!ok)
        alert(QMessageBox::Warning, tr("LRC 파일 저장 실패"), error);
    else if (!thenTag)
        alert(QMessageBox::Information, tr("LRC 파일을 저장했습니다."), target);
    // Emitted before the tag write is queued, so with both chosen a listener hears "file" first
    // and "tag" later.
    emit saveEnded(u"file"_s, ok, target);
    if (ok && thenTag)
        saveTag(song, text);
}

void TimedLyricsSaver::saveTag(const std::shared_ptr<Song>& song, const QString& text)
{
    // The write replaces the audio file (a copy written beside it): off the main thread, after
    // any other write queued before it, and only while the song is still the player's track.
    tagWrites_.enqueue([self = self_, song, text] {
        // Runs on the queue's worker. A null song counts as a failed write, and the song is
        // refreshed only when the write succeeded.
        const bool ok = song && TrackWriter().writeLyrics(text, song);
        if (ok)
            song->refresh();
        // Alerts and signals belong to the main thread, so the worker only passes self along and
        // it is first used there.
        MainThread::post([self, song, ok] {
            if (!self)
                return;
            if (!ok)
                self->alert(QMessageBox::Warning, tr("가사 저장 실패"), tr("다시 시도하여 주십시오."));
            else
                self->alert(QMessageBox::Information, tr("가사 태그에 저장했습니다."), QString());
            emit self->saveEnded(u"tag"_s, ok, localFileOf(song).value_or(QString()));
        });
    });
}

void TimedLyricsSaver::publish(const std::shared_ptr<Song>& song, const QList<LyricLine>& lines)
{
    // A call during a running publish, or without a song, is dropped with no alert and no signal.
    if (publisher_ || !song)
        return;
    LrclibPublisher::Submission submission;
    // Missing names become empty texts, and the refusal check below judges the submission as it
    // stands.
    submission.trackName = song->name().value_or(QString());
    submission.artistName = song->artist().value_or(QString());
    submission.albumName = song->album().value_or(QString());
    submission.durationSeconds = lengthOf(song);
    submission.lines = lines;
    if (lines.isEmpty()) {
        alert(QMessageBox::Warning, tr("LRCLIB에 올릴 수 없습니다."), tr("시간이 있는 줄이 없습니다."));
        return;
    }
    if (const std::optional<QString> refused = LrclibPublisher::refusal(submission)) {
        alert(QMessageBox::Warning, tr("LRCLIB에 올릴 수 없습니다."), *refused);
        return;
    }
    // What is sent, all of it, before anything is.
    QMessageBox* box = PanelWidgets::showAlert(
        window_, QMessageBox::Question, QString(), tr("이 싱크 가사를 LRCLIB에 올릴까요?"),
        tr("제목: %1\n아티스트: %2\n앨범: %3\n길이: %4\n\n올린 가사는 누구나 보고 쓸 수 있습니다.")
            .arg(submission.trackName, submission.artistName, submission.albumName,
                 lengthText(submission.durationSeconds)),
        {tr("올리기"), tr("취소")}, [this, self = self_, submission](int answer) {
            // publisher_ is tested again because the question does not block: publish() may have
            // been called twice before either box was answered, and only the first yes may start.
            if (!self || answer != 0 || publisher_)
                return;
            startPublish(submission);
        });
    box->setDetailedText(tr("가사:\n%1\n\n싱크 가사:\n%2").arg(submission.plainLyrics(), submission.syncedLyrics()));
    emit alertShown(box);
}

void TimedLyricsSaver::startPublish(const LrclibPublisher::Submission& submission)
{
    // Shared by this object, the cancel connection, the poll timer and the worker, so the
    // publisher lives until the last of them lets go.
    auto publisher = std::make_shared<LrclibPublisher>();
    publisher_ = publisher;
    // A range of 0 to 0 shows a busy bar, as the amount of work is not known beforehand.
    auto* progress = new QProgressDialog(tr("작업 증명을 요청하는 중..."), tr("취소"), 0, 0, window_);
    progress->setObjectName(u"publishProgress"_s);
    progress->setWindowModality(Qt::WindowModal);
    // With closing and resetting by itself turned off, the dialog is taken down by the outcome
    // handler below.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    publishProgress_ = progress;
    // Cancelling only tells the publisher to stop. publisher_ stays set until the outcome arrives,
    // so no second publish can start in between.
    connect(progress, &QProgressDialog::canceled, progress, [publisher] { publisher->cancel(); });
    // A child of the dialog, so polling ends when the dialog is deleted.
    auto* poll = new QTimer(progress);
    connect(poll, &QTimer::timeout, progress, [progress, publisher] {
        const LrclibPublisher::Progress now = publisher->progress();
        // In any other stage the label keeps its last text, which at first is the request message.
        if (now.stage == LrclibPublisher::Stage::Solving)
            progress->setLabelText(tr("작업 증명을 계산하는 중... (해시 %L1개)").arg(now.hashesTried));
        else if (now.stage == LrclibPublisher::Stage::Publishing)
            progress->setLabelText(tr("가사를 보내는 중..."));
    });
    poll->start(200);
    progress->show();
    publishQueue_.enqueue([self = self_, publisher, submission] {
        const LrclibPublisher::Outcome outcome = publisher->publish(submission);
        MainThread::post([self, outcome] {
            if (!self)
                return;
            // From here on publish() accepts a new submission.
            self->publisher_.reset();
            // The pointer is guarded because the dialog is a child of the window and may have gone
            // with it.
            if (self->publishProgress_)
                self->publishProgress_->deleteLater();
            self->publishProgress_ = nullptr;
            // A cancelled publish shows no alert, yet publishEnded is still emitted for it, with
            // false and the outcome's reason.
            if (outcome.published)
                self->alert(QMessageBox::Information, tr("LRCLIB에 올렸습니다."), QString());
            else if (!outcome.cancelled)
                self->alert(QMessageBox::Warning, tr("LRCLIB에 올리지 못했습니다."), outcome.reason);
            emit self->publishEnded(outcome.published, outcome.published ? QString() : outcome.reason);
        });
    });
}
