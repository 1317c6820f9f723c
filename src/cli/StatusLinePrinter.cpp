/*
 * Keeps the latest artist, title, current line and next line, and turns them into one output line
 * whenever a report changes what would be shown. Each report stores its part under the mutex and
 * then prints, except a new song, which leaves printing to the next show or state change. Printing
 * starts with the first show and ends for good once the reader is gone.
 */
#include "cli/StatusLinePrinter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/Song.h"

using namespace Qt::StringLiterals;

StatusLinePrinter::StatusLinePrinter(Format format, Writer write)
    : format_(format)
    , write_(std::move(write))
{
}

void StatusLinePrinter::songChanged(const std::shared_ptr<Song>& song)
{
    std::lock_guard lock(mutex_);
    artist_ = song->artist().value_or(QString());
    title_ = song->name().value_or(QString());
    // The old song's lines go at once, so a state change arriving before the next show cannot
    // print them for the new song.
    current_.clear();
    next_.clear();
    hasLyrics_ = false;
}

void StatusLinePrinter::show(const QString&, const QString& infoText2, const QString& infoText3, Shown what)
{
    std::lock_guard lock(mutex_);
    followerShown_ = true;
    switch (what) {
    case Shown::PlayerAbsent:
    case Shown::PlayerStopped:
        artist_.clear();
        title_.clear();
        current_.clear();
        next_.clear();
        hasLyrics_ = false;
        break;
    case Shown::Loading:
    case Shown::NotFound:
    case Shown::Offline:
    case Shown::Album:
        current_.clear();
        next_.clear();
        hasLyrics_ = false;
        break;
    // current_ stays as it was: right after a new song it is empty, so the bar shows the heading.
    case Shown::TitleCard:
        hasLyrics_ = true;
        break;
    case Shown::Lines:
        hasLyrics_ = true;
        current_ = infoText2.trimmed();
        next_ = infoText3.trimmed();
        break;
    case Shown::Offset:
        // The bottom text is the offset notice for a moment; the line after stays as it was.
        hasLyrics_ = true;
        current_ = infoText2.trimmed();
        break;
    }
    printIfChanged();
}

void StatusLinePrinter::setState(PlaybackState state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
    printIfChanged();
}

QString StatusLinePrinter::waybarLine(const QString& text, const QString& tooltip, const QString& cssClass)
{
    const QJsonObject object{{u"text"_s, text}, {u"alt"_s, cssClass}, {u"tooltip"_s, tooltip}, {u"class"_s, cssClass}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void StatusLinePrinter::printIfChanged()
{
    // Nothing until the follower has said what there is: the state alone is no line.
    if (readerGone_ || !followerShown_)
        return;
    const QString heading = artist_.isEmpty() || title_.isEmpty() ? artist_ + title_ : artist_ + u" - "_s + title_;
    // Between lines (before the first, in an instrumental gap) the bar shows the song instead of
    // nothing, so that it neither vanishes nor jumps.
    const QString text = current_.isEmpty() ? heading : current_;
    QString line;
    if (format_ == Format::Plain) {
        line = text;
    } else {
        // With lyrics, a state other than Playing counts as paused, Stopped included.
        QString cssClass = u"no-lyrics"_s;
        if (hasLyrics_)
            cssClass = state_ == PlaybackState::Playing ? u"playing"_s : u"paused"_s;
        QStringList tooltip;
        if (!artist_.isEmpty())
            tooltip.append(artist_);
        if (!title_.isEmpty())
            tooltip.append(title_);
        if (!next_.isEmpty())
            tooltip.append(next_);
        line = waybarLine(text, tooltip.join(u'\n'), cssClass);
    }
    // lastPrinted_ starts out empty, so without printedAny_ a first line that is empty would be
    // taken for a repeat.
    if (printedAny_ && line == lastPrinted_)
        return;
    printedAny_ = true;
    lastPrinted_ = line;
    if (!write_(line + u'\n'))
        readerGone_ = true;
}

// Takes no lock: the flag is atomic, and printIfChanged reads it before it builds a line.
void StatusLinePrinter::setReaderGone()
{
    readerGone_ = true;
}
