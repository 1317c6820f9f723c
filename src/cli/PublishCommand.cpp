/*
 * Checks an audio file's timed lyrics, shows what would be sent and publishes it to LRCLIB once
 * the user agrees. The lyrics text is settled first, from the LRC named on the command line or
 * through ownLrc; then a Submission is filled from the file's tags, and the refusal check, the
 * summary and the question all come before publishing starts. While the publisher works it calls
 * back into a ProgressPrinter, which writes to standard error and so keeps the count out of
 * standard output.
 */
#include "cli/PublishCommand.h"

#include <QTextStream>
#include <cmath>
#include <unistd.h>

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/CliText.h"
#include "cli/FileTrack.h"
#include "core/LrcParser.h"
#include "platform/FileName.h"
#include "providers/lyrics/LrclibPublisher.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int exitDone = 0;
constexpr int exitFailed = 1;

using CliOutput::err;
using CliOutput::out;
using CliOutput::usageError;

int failure(const QString& message)
{
    err(u"yolvi-cli: "_s + message);
    return exitFailed;
}

// The LRC text the file itself holds: the LRC file beside it, else LRC in its lyrics tag (the
// order in which the window finds them). Lyrics found on the services are not the user's to
// give away (and LRCLIB's own would only come back to it), so they are never taken here.
std::optional<QString> ownLrc(const QString& audioPath, FileTrack& track, QString* source)
{
    // A sidecar that exists settles the matter: when it cannot be read, the result is none with
    // source already set, and the tag is not tried. The caller tells the two kinds of none apart
    // by whether source is empty.
    if (const std::optional<QString> sidecar = LrcParser::sidecarFor(audioPath)) {
        *source = *sidecar;
        return LrcParser::readText(*sidecar);
    }
    const std::optional<QString> tag = track.lyrics();
    // A tag that LrcParser does not accept leaves source empty, so run reports that there is
    // nothing to publish rather than an unreadable file.
    if (tag && LrcParser::parse(*tag)) {
        *source = CliText::tr("가사 태그");
        return tag;
    }
    return std::nullopt;
}

QString lengthText(double seconds)
{
    // Rounding comes before the split into minutes and seconds, so the seconds part never shows
    // 60: 179.6 becomes 180 and prints as 3:00, and 65.2 prints as 1:05.
    const long whole = std::lround(seconds);
    return u"%1:%2"_s.arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}

void show(const LrclibPublisher::Submission& submission, const QString& source)
{
    QString text = CliText::tr("LRCLIB 에 보낼 내용 (%1):\n").arg(source);
    text += CliText::tr("제목: %1\n아티스트: %2\n앨범: %3\n길이: %4\n")
                .arg(submission.trackName, submission.artistName, submission.albumName,
                     lengthText(submission.durationSeconds.value_or(0)));
    text += CliText::tr("\n가사:\n%1\n\n싱크 가사:\n%2\n\n").arg(submission.plainLyrics(), submission.syncedLyrics());
    out(text);
}

bool confirmed()
{
    out(CliText::tr("LRCLIB 에 게시할까요? 게시한 가사는 누구나 보고 쓸 수 있습니다. [y/N] "));
    QTextStream in(stdin);
    QString answer;
    // End of input leaves the answer empty, which counts as no, so a script that gives neither
    // --yes nor any input does not publish.
    if (!in.readLineInto(&answer))
        answer.clear();
    out(u"\n"_s);
    answer = answer.trimmed().toLower();
    return answer == u"y"_s || answer == u"yes"_s || answer == u"예"_s || answer == u"네"_s;
}

// Prints each stage once and the search's count as it grows: on a terminal in one line that is
// rewritten, else a line each time.
class ProgressPrinter {
public:
    void operator()(const LrclibPublisher::Progress& progress)
    {
        using Stage = LrclibPublisher::Stage;
        // A change of stage first closes an open count line, so the next message starts on a line
        // of its own.
        if (progress.stage != stage_) {
            endLine();
            stage_ = progress.stage;
            if (stage_ == Stage::RequestingChallenge)
                err(CliText::tr("LRCLIB 에 작업 증명 문제를 요청하는 중..."));
            else if (stage_ == Stage::Publishing)
                err(CliText::tr("LRCLIB 에 게시하는 중..."));
        }
        if (stage_ != Stage::Solving)
            return;
        const QString line = CliText::tr("작업 증명을 찾는 중: 해시 %1개").arg(progress.hashesTried);
        if (terminal_) {
            // The carriage return goes back to the start of the line and the new text overwrites
            // the old. Nothing is erased, so this relies on the line not getting shorter, which
            // holds while the count grows.
            const QByteArray bytes = (u"\r"_s + line).toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
            open_ = true;
        } else {
            err(line);
        }
    }

    // Also called by run once publish has returned, since the last count may have left the cursor
    // at the end of a rewritten line. With no open line it does nothing, so calling it again
    // changes nothing.
    void endLine()
    {
        if (open_)
            std::fputc('\n', stderr);
        open_ = false;
    }

private:
    // Standard error is asked, not standard output, because that is where the count is written.
    const bool terminal_ = ::isatty(STDERR_FILENO) == 1;
    // Starting at Idle makes the first report of another stage count as a change.
    LrclibPublisher::Stage stage_ = LrclibPublisher::Stage::Idle;
    bool open_ = false;
};

} // namespace

const QString PublishCommand::name = u"publish"_s;

QString PublishCommand::help()
{
    return CliText::tr(
        "사용법: yolvi-cli publish [--yes] FILE [LRC]\n\n"
        "FILE 의 싱크 가사를 열린 가사 데이터베이스 LRCLIB 에 게시합니다. LRC 가 없으면 FILE 옆의\n"
        "LRC 파일, 그다음 FILE 의 가사 태그에 있는 LRC 를 씁니다 (서비스에서 찾은 가사는 쓰지 않습니다).\n"
        "제목, 아티스트, 앨범과 길이는 FILE 의 태그에서 가져옵니다. 보낼 내용(제목, 아티스트, 앨범,\n"
        "길이, 가사와 싱크 가사)을 보여 주고 표준 입력에서 확인을 받은 뒤에만 게시합니다.\n"
        "--yes: 확인 없이 게시합니다 (스크립트용).\n\n"
        "제목, 아티스트나 길이가 없는 곡, 시간이 없는 가사 줄, 단어별 시간 태그(<mm:ss.xx>)가 남은\n"
        "가사는 게시하지 않습니다. 게시하기 전에 LRCLIB 이 내는 작업 증명 문제를 모든 코어로 풀며,\n"
        "진행 상황을 표준 오류에 씁니다. LRCLIB 이 거절하면 그 이유를 표준 오류에 쓰고 1 로 끝납니다.\n");
}

int PublishCommand::run(const QStringList& words)
{
    const CliArguments args(words, {}, {u"yes"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), name);
    if (args.positional().isEmpty() || args.positional().size() > 2)
        return usageError(CliText::tr("FILE 과 (선택) LRC 를 지정해 주십시오."), name);
    const QString given = args.positional().first();
    if (!FileName::isFile(given))
        return failure(CliText::tr("파일을 열 수 없습니다: %1").arg(given));
    const QString audioPath = FileName::absolute(given);
    FileTrack track(audioPath);

    QString source;
    std::optional<QString> lrc;
    if (args.positional().size() == 2) {
        source = args.positional().at(1);
        lrc = LrcParser::readText(source);
        if (!lrc)
            return failure(CliText::tr("LRC 파일을 읽을 수 없습니다 (UTF-8, 최대 1 MiB): %1").arg(source));
    } else {
        lrc = ownLrc(audioPath, track, &source);
        if (!lrc && !source.isEmpty())
            return failure(CliText::tr("LRC 파일을 읽을 수 없습니다 (UTF-8, 최대 1 MiB): %1").arg(source));
        if (!lrc)
            return failure(CliText::tr("게시할 싱크 가사가 없습니다: FILE 옆의 LRC 파일에도 가사 태그에도 없습니다."));
    }

    LrclibPublisher::Submission submission;
    // Missing tags become empty strings instead of stopping the command here; refusal, called
    // before anything is shown or sent, decides whether the submission is complete enough.
    submission.trackName = track.name().value_or(QString());
    submission.artistName = track.artist().value_or(QString());
    submission.albumName = track.album().value_or(QString());
    submission.durationSeconds = track.duration();
    submission.lines = LrcParser::readLines(*lrc);
    if (const std::optional<QString> refused = LrclibPublisher::refusal(submission))
        return failure(CliText::tr("LRCLIB 에 게시할 수 없습니다: %1").arg(*refused));

    show(submission, source);
    // The option is tested first, so with --yes the question is not asked and standard input is
    // not read.
    if (!args.has(u"yes"_s) && !confirmed())
        return failure(CliText::tr("게시하지 않았습니다."));

    LrclibPublisher publisher;
    ProgressPrinter printer;
    const LrclibPublisher::Outcome outcome = publisher.publish(
        submission, [&printer](const LrclibPublisher::Progress& progress) { printer(progress); },
        std::chrono::milliseconds(500));
    printer.endLine();
    if (!outcome.published)
        return failure(CliText::tr("LRCLIB 에 게시할 수 없습니다: %1").arg(outcome.reason));
    // Dividing by 1000.0 rather than 1000 keeps the fraction: a count of 1500 prints as 1.50
    // seconds.
    err(CliText::tr("작업 증명: 해시 %1개, %2초")
            .arg(outcome.hashesTried)
            .arg(outcome.solveTime.count() / 1000.0, 0, 'f', 2));
    out(CliText::tr("LRCLIB 에 게시했습니다.\n"));
    return exitDone;
}
