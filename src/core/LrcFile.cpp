/*
 * Builds LRC text and puts it beside an audio file. A record goes through lines(), gets its word
 * times and translations added, and ends in the format() for timed lines. saveSidecar() takes
 * finished text: an existing sidecar is rewritten by replaceExisting(), a new one is written to a
 * temporary file and moved into place. writeAll() and placeWithoutReplacing() leave the reason of
 * a failure in errno, which has to be read before another system call changes it.
 */
#include "core/LrcFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LrcParser.h"
#include "platform/FileName.h"
#include "platform/SafeFileReplace.h"

using namespace Qt::StringLiterals;

namespace {

QString lrcTime(double seconds, QChar open = u'[', QChar close = u']')
{
    // Rounded once, before the split, so that a carry reaches the minutes: 59.996 is 6000
    // hundredths and gives 01:00.00, where rounding the seconds alone would give 60. From 100
    // minutes on the field simply grows to three digits.
    const long hundredths = std::lround(std::max(0.0, seconds) * 100.0);
    const auto field = [](long value) { return QString::number(value).rightJustified(2, u'0'); };
    return open + field(hundredths / 6000) + u':' + field((hundredths / 100) % 60) + u'.' + field(hundredths % 100)
        + close;
}

// A line's text in the enhanced form: each word after its time.
QString withWordTimes(double lineSeconds, const QList<LyricWord>& words)
{
    // Word times count from the start of the line, while the file wants them from the start of the
    // track. A line at 10.0 with "Hel" at 0 and "lo" at 0.3 gives <00:10.00>Hel<00:10.30>lo. A
    // last word without text leaves a bare time, the end of the line.
    QString text;
    for (const LyricWord& word : words)
        text += lrcTime(lineSeconds + double(word.start), u'<', u'>') + word.text;
    return text;
}

// A field on one line: a line break would start a line of its own.
QString oneLine(QString text)
{
    // The pair goes first, or "\r\n" would become two blanks.
    text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Anything at the path counts, a dangling link too: it is not to be replaced.
bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the bytes, so each round goes on from what is done. An
        // interrupted call is repeated.
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop could run forever.
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// Moves the temporary file into place without replacing anything: the kernel's no-replace
// rename, else a hard link (both fail when the target exists); a file system with neither (FAT
// on a memory stick) gets a check just before a plain rename.
bool placeWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only an existing target ends the attempt here; any other error, such as a file system
    // without this rename, leads on to the hard link.
    if (errno == EEXIST)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (exists(to)) {
        // lstat() succeeded and set no error, but saveSidecar() tells an existing file from other
        // failures by errno.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// An existing sidecar gets its new contents as an audio file gets new tags: a complete copy
// that replaces it once written, with the file's mode, owner and other names kept.
bool replaceExisting(const QString& path, const QByteArray& bytes, QString& error)
{
    SafeFileReplace replace(path);
    if (!replace.begin(bytes.size())) {
        error = replace.error();
        return false;
    }
    // The copy still holds the old text. Without the cut to zero, a shorter new text would keep
    // the old one's tail.
    if (::ftruncate(replace.copy(), 0) != 0 || ::lseek(replace.copy(), 0, SEEK_SET) != 0
        || !writeAll(replace.copy(), bytes)) {
        error = replace.lacksRoomFor(bytes.size()) ? SafeFileReplace::noSpaceReason(path) : systemError();
        return false;
    }
    if (!replace.commit()) {
        error = replace.error();
        return false;
    }
    return true;
}

} // namespace

QString LrcFile::format(const QList<LyricLine>& lines, const Tags& tags, int offsetMs)
{
    QString text;
    if (tags.title)
        text += u"[ti:%1]\n"_s.arg(oneLine(*tags.title));
    if (tags.artist)
        text += u"[ar:%1]\n"_s.arg(oneLine(*tags.artist));
    if (tags.album)
        text += u"[al:%1]\n"_s.arg(oneLine(*tags.album));
    if (tags.lengthSeconds && std::isfinite(*tags.lengthSeconds) && *tags.lengthSeconds > 0) {
        // Rounded before the split as well: 225.6 becomes 226 and gives [length:03:46].
        const long seconds = std::lround(*tags.lengthSeconds);
        text += u"[length:%1:%2]\n"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
    }
    for (const LyricLine& line : lines) {
        // With an offset of 500, a line at 10.0 is written [00:09.50]. No [offset:] header goes
        // with it, because a reader that honours one would move the lines twice. A time that is
        // not finite counts as no time.
        if (line.seconds && std::isfinite(*line.seconds))
            text += lrcTime(*line.seconds - offsetMs / 1000.0) + oneLine(line.text) + u'\n';
        else if (!line.text.trimmed().isEmpty())
            text += oneLine(line.text) + u'\n';
    }
    return text;
}

QString LrcFile::format(const Candidate& record)
{
    const QList<LyricLine> timed = lines(record);
    const QList<QList<LyricWord>> words = record.words.value_or(QList<QList<LyricWord>>());
    const QStringList translations = record.translations.value_or(QStringList());
    QList<LyricLine> written;
    written.reserve(timed.size());
    for (qsizetype k = 0; k < timed.size(); ++k) {
        // The entry of the record: after the two lead-in entries.
        const qsizetype entry = k + 2;
        LyricLine line = timed.at(k);
        // The list of words may be shorter than the lines or empty for a line, which then keeps
        // its plain text. lines() gives each line a time, so reading it here is sound.
        if (entry < words.size() && !words.at(entry).isEmpty())
            line.text = withWordTimes(*line.seconds, words.at(entry));
        written.append(line);
        if (entry < translations.size() && !translations.at(entry).isEmpty())
            written.append({line.seconds, translations.at(entry)});
    }
    QString text = format(written, {record.name, record.artist, record.album, std::nullopt});
    if (record.language)
        text.prepend(u"[la:%1]\n"_s.arg(oneLine(*record.language)));
    return text;
}

QList<LyricLine> LrcFile::lines(const Candidate& record)
{
    const QList<float> sync = record.sync.value_or(QList<float>());
    const QStringList texts = record.lyricsArray.value_or(QStringList());
    const qsizetype n = std::min(sync.size(), texts.size());
    QList<LyricLine> lines;
    // Of six entries, 2 and 3 are lines; four or fewer give none. The start at 2 must match the k
    // + 2 in format().
    for (qsizetype i = 2; i + 2 < n; ++i)
        lines.append({double(sync.at(i)), texts.at(i)});
    return lines;
}

LrcFile::Saved LrcFile::saveSidecar(const QString& audioPath, const QString& text, bool overwrite, QString& target,
                                    QString& error)
{
    const QFileInfo audio(audioPath);
    const std::optional<QString> existing = LrcParser::sidecarFor(audioPath);
    // Only the last extension is replaced: "01.Song.flac" gets "01.Song.lrc".
    target = existing.value_or(audio.dir().filePath(audio.completeBaseName() + u".lrc"_s));
    const QByteArray to = FileName::encode(target);
    // Spares the writing when the answer is known already. A file that appears later is caught by
    // placeWithoutReplacing().
    if (!overwrite && exists(to))
        return Saved::AlreadyThere;
    if (existing)
        return replaceExisting(target, text.toUtf8(), error) ? Saved::Written : Saved::Failed;

    // The same folder means the same file system, which rename() and link() need. The random part
    // keeps two saves of one song apart.
    const QByteArray temporary = FileName::encode(audio.dir().filePath(
        u".%1.%2.tmp"_s.arg(audio.completeBaseName()).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'))));
    // O_EXCL makes the open fail when the name is taken, so no other file is written over.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = systemError();
        return Saved::Failed;
    }
    // The contents must be on disk before the file gets its final name, or a crash could leave
    // that name on an incomplete file.
    const bool written = writeAll(fd, text.toUtf8()) && ::fsync(fd) == 0;
    // Taken before close() and unlink(), which may change errno.
    if (!written)
        error = systemError();
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        return Saved::Failed;
    }
    // With overwrite, a sidecar that appeared since the search is replaced by the plain rename.
    const bool placed =
        overwrite ? ::rename(temporary.constData(), to.constData()) == 0 : placeWithoutReplacing(temporary, to);
    if (!placed) {
        // Both reads of errno come before unlink() for the same reason. A target that turned up
        // meanwhile is reported as already there, not as a failure.
        const bool existed = errno == EEXIST;
        error = systemError();
        ::unlink(temporary.constData());
        return existed ? Saved::AlreadyThere : Saved::Failed;
    }
    return Saved::Written;
}
