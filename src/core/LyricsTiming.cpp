#include "core/LyricsTiming.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/TimedLyrics.h"

using namespace Qt::StringLiterals;

namespace {

// Time tags at the start of a line, header lines and word times, as LRC writes them.
const QRegularExpression& leadingTimeTags()
{
    static const QRegularExpression pattern(uR"(^(\s*\[\d{1,3}:\d{1,2}(?:[.:]\d{1,3})?\])+)"_s);
    return pattern;
}

const QRegularExpression& headerLine()
{
    static const QRegularExpression pattern(uR"(^\s*\[[A-Za-z#]+:[^\]]*\]\s*$)"_s);
    return pattern;
}

const QRegularExpression& wordTime()
{
    static const QRegularExpression pattern(uR"(<\d{1,3}:\d{1,2}(?:[.:]\d{1,3})?>)"_s);
    return pattern;
}

bool isBlank(const LyricLine& line)
{
    return line.text.trimmed().isEmpty();
}

} // namespace

LyricsTiming::LyricsTiming(const QString& text, double allowanceSeconds)
    : allowance_(std::clamp(allowanceSeconds, 0.0, maxAllowanceSeconds))
{
    QString normalised = text;
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList rows = normalised.split(u'\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString& row = rows.at(i);
        // A last empty row is the text's final line feed, no gap.
        if (i == rows.size() - 1 && row.isEmpty() && i > 0)
            break;
        if (headerLine().match(row).hasMatch())
            continue;
        QString line = row;
        line.remove(leadingTimeTags());
        line.remove(wordTime());
        lines_.append({std::nullopt, line.trimmed()});
    }
    current_ = nextTextLine(0);
}

bool LyricsTiming::hasText() const
{
    return std::any_of(lines_.begin(), lines_.end(), [](const LyricLine& line) { return !isBlank(line); });
}

int LyricsTiming::nextTextLine(int from) const
{
    for (int i = std::max(from, 0); i < lines_.size(); ++i) {
        if (!isBlank(lines_.at(i)) && !lines_.at(i).seconds)
            return i;
    }
    return -1;
}

int LyricsTiming::stamp(double positionSeconds)
{
    if (current_ < 0)
        return -1;
    const int index = current_;
    // To the millisecond, so that nudges of 0.1 s land on round times.
    lines_[index].seconds = std::round(std::max(0.0, positionSeconds - allowance_) * 1000.0) / 1000.0;
    stamped_.append(index);
    // On from the line just stamped; a line skipped by a take-back further up comes after.
    current_ = nextTextLine(index + 1);
    if (current_ < 0)
        current_ = nextTextLine(0);
    return index;
}

std::optional<double> LyricsTiming::takeBack()
{
    if (stamped_.isEmpty())
        return std::nullopt;
    const int index = stamped_.takeLast();
    const std::optional<double> before = lines_.at(index).seconds;
    lines_[index].seconds.reset();
    current_ = index;
    return before;
}

std::optional<double> LyricsTiming::nudge(int index, double deltaSeconds)
{
    if (index < 0 || index >= lines_.size() || !lines_.at(index).seconds)
        return std::nullopt;
    // Kept to milliseconds: ten steps one way and ten back end where they began.
    const double moved = std::max(0.0, *lines_.at(index).seconds + deltaSeconds);
    lines_[index].seconds = std::round(moved * 1000.0) / 1000.0;
    return lines_.at(index).seconds;
}

QList<LyricLine> LyricsTiming::timedLines() const
{
    QList<LyricLine> timed;
    for (const LyricLine& line : lines_) {
        if (line.seconds)
            timed.append(line);
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const LyricLine& a, const LyricLine& b) { return *a.seconds < *b.seconds; });
    return timed;
}

std::optional<Candidate> LyricsTiming::record() const
{
    const QList<LyricLine> timed = timedLines();
    if (timed.isEmpty())
        return std::nullopt;
    QList<float> sync;
    QStringList texts;
    for (const LyricLine& line : timed) {
        sync.append(float(*line.seconds));
        texts.append(line.text);
    }
    return TimedLyrics::record(sync, texts);
}
