#include "cli/TerminalLineFill.h"

#include <QColor>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include "follow/LineProgress.h"
#include "platform/Settings.h"

using namespace Qt::StringLiterals;

namespace {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

std::optional<TerminalSize> terminalSize()
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
}

// The rows a line of text takes on a terminal `columns` wide, wrapped as terminals wrap: wide
// and full-width characters take two columns (and go whole to the next row), marks, formats and
// the vowels and finals of conjoining Hangul none, every other character one. None for a text
// with a character that moves the cursor otherwise (a control such as a tab).
std::optional<int> rowsOf(QStringView text, int columns)
{
    int rows = 1;
    int column = 0;
    for (const char32_t c : text.toUcs4()) {
        const int8_t category = u_charType(UChar32(c));
        if (category == U_CONTROL_CHAR)
            return std::nullopt;
        int width = 1;
        if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR
            || (c >= 0x1160 && c <= 0x11FF)) {
            width = 0;
        } else {
            const int eastAsian = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
            if (eastAsian == U_EA_WIDE || eastAsian == U_EA_FULLWIDTH)
                width = 2;
        }
        if (width > 0 && column + width > columns) {
            ++rows;
            column = 0;
        }
        column += width;
    }
    return rows;
}

// The rows of whole lines (each ending in a newline); none when one cannot be counted.
std::optional<int> rowsOfLines(const QString& text, int columns)
{
    int rows = 0;
    qsizetype from = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; from = end + 1, end = text.indexOf(u'\n', from)) {
        const std::optional<int> lineRows = rowsOf(QStringView(text).mid(from, end - from), columns);
        if (!lineRows)
            return std::nullopt;
        rows += *lineRows;
    }
    return from == text.size() ? std::optional<int>(rows) : std::nullopt;
}

// The nearest colour of the 256-colour palette's 6×6×6 cube.
int paletteIndex(const QColor& colour)
{
    const auto level = [](int value) { return value < 48 ? 0 : value < 115 ? 1 : (value - 35) / 40; };
    return 16 + 36 * level(colour.red()) + 6 * level(colour.green()) + level(colour.blue());
}

} // namespace

std::optional<QByteArray> TerminalLineFill::sungStyle()
{
    const QByteArray term = qgetenv("TERM");
    if (!::isatty(STDOUT_FILENO) || term.isEmpty() || term == "dumb" || !terminalSize())
        return std::nullopt;
    if (!Settings::value(u"wordFill"_s, true).toBool())
        return std::nullopt;
    // NO_COLOR asks for no colour: bold still shows the sung part.
    if (!qEnvironmentVariableIsEmpty("NO_COLOR"))
        return QByteArray("\x1b[1m");
    QColor colour = QColor::fromString(Settings::value(u"sungColor"_s).toString());
    // The window's sung colour when none is set.
    if (!colour.isValid())
        colour = QColor(255, 214, 90);
    const QByteArray colourTerm = qgetenv("COLORTERM");
    if (colourTerm == "truecolor" || colourTerm == "24bit")
        return "\x1b[1;38;2;" + QByteArray::number(colour.red()) + ';' + QByteArray::number(colour.green()) + ';'
            + QByteArray::number(colour.blue()) + 'm';
    return "\x1b[1;38;5;" + QByteArray::number(paletteIndex(colour)) + 'm';
}

TerminalLineFill::TerminalLineFill(QByteArray sungStyle)
    : style_(std::move(sungStyle))
    , thread_([this] { run(); })
{
}

TerminalLineFill::~TerminalLineFill()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TerminalLineFill::write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void TerminalLineFill::print(const QString& text)
{
    std::lock_guard lock(mutex_);
    line_.reset();
    write(text.toUtf8());
}

void TerminalLineFill::printLine(const QString& before, const QString& prefix,
                                 const NowPlayingListener::CurrentLine& line, const QString& below)
{
    std::lock_guard lock(mutex_);
    line_.reset();
    write((before + prefix + line.text + u'\n' + below).toUtf8());
    // The words must make up the text, or their places in it would be wrong.
    QString joined;
    for (const LyricWord& word : line.words)
        joined += word.text;
    const std::optional<TerminalSize> size = terminalSize();
    if (line.words.isEmpty() || joined != line.text || !size)
        return;
    const std::optional<int> lineRows = rowsOf(QString(prefix + line.text), size->columns);
    const std::optional<int> rowsBelow = rowsOfLines(below, size->columns);
    if (!lineRows || !rowsBelow)
        return;
    line_ = line;
    prefix_ = prefix;
    lineRows_ = *lineRows;
    rowsBelow_ = *rowsBelow;
    columns_ = size->columns;
    drawn_ = 0;
    changed_.notify_all();
}

void TerminalLineFill::printBelow(const QString& text)
{
    std::lock_guard lock(mutex_);
    write(text.toUtf8());
    if (!line_)
        return;
    const std::optional<int> rows = rowsOfLines(text, columns_);
    if (rows)
        rowsBelow_ += *rows;
    else
        line_.reset();
}

void TerminalLineFill::setClock(const NowPlayingListener::CurrentLine& line)
{
    std::lock_guard lock(mutex_);
    if (!line_ || line_->start != line.start || line_->text != line.text)
        return;
    line_ = line;
    changed_.notify_all();
}

TerminalLineFill::Step TerminalLineFill::stepAt(const NowPlayingListener::CurrentLine& line,
                                                std::chrono::steady_clock::time_point when)
{
    const LineProgress progress = LineProgress::at(line, when);
    if (progress.word < 0)
        return {0, line.words.isEmpty() ? std::nullopt : std::optional<double>(progress.start)};
    // The word's characters light one after the other, each as it begins; the blanks after the
    // word, which show no colour, with its last character.
    const QString& text = line.words.at(progress.word).text;
    qsizetype shown = text.size();
    while (shown > 0 && text.at(shown - 1).isSpace())
        --shown;
    QList<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.left(shown));
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary())
        ends.append(end);
    const qsizetype count = ends.size();
    const qsizetype lit = progress.fraction >= 1.0 || count == 0
        ? count
        : std::min(count, qsizetype(progress.fraction * double(count)) + 1);
    Step step;
    step.sung = progress.from + (lit == count ? progress.length : ends.at(lit - 1));
    if (lit < count)
        step.next = progress.start + std::max(progress.end - progress.start, 0.001) * double(lit) / double(count);
    else if (!progress.last)
        step.next = progress.end;
    return step;
}

bool TerminalLineFill::draw(qsizetype sung)
{
    const std::optional<TerminalSize> size = terminalSize();
    const int up = rowsBelow_ + lineRows_;
    // A terminal made narrower or wider may have wrapped the rows anew; rows scrolled out of
    // sight cannot be reached.
    if (!size || size->columns != columns_ || up > size->rows - 1)
        return false;
    const QString& text = line_->text;
    QByteArray bytes = "\x1b[?25l\x1b[" + QByteArray::number(up) + "A\r" + prefix_.toUtf8();
    bytes += style_ + text.left(sung).toUtf8() + "\x1b[0m" + text.mid(sung).toUtf8();
    bytes += "\x1b[" + QByteArray::number(rowsBelow_ + 1) + "B\r\x1b[?25h";
    write(bytes);
    return true;
}

void TerminalLineFill::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!line_) {
            changed_.wait(lock);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        const Step step = stepAt(*line_, now);
        if (step.sung != drawn_) {
            if (!draw(step.sung)) {
                line_.reset();
                continue;
            }
            drawn_ = step.sung;
        }
        if (!step.next || line_->rate <= 0) {
            changed_.wait(lock);
            continue;
        }
        // A millisecond late, so that the step is surely due when the thread wakes.
        const double seconds = (*step.next - (line_->positionAt(now) - double(line_->start))) / line_->rate + 0.001;
        changed_.wait_until(lock,
                            now
                                + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(std::max(seconds, 0.001))));
    }
}
