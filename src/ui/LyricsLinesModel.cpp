/*
 * Turns one optional lyrics text into list rows and hands parts of it back out. The constructors
 * normalise the text before splitting it, and no method changes it afterwards, so a row number
 * keeps its meaning for the model's life. The view's calls, rowCount and data, rest on lineCount
 * and line; excerpt reads the split lines, while timedLines works from the candidate alone.
 */
#include "ui/LyricsLinesModel.h"

#include <algorithm>

#include "core/LrcFile.h"
#include "ui/NowPlayingView.h"

#include "platform/TextCodec.h"

using namespace Qt::StringLiterals;

QString LyricsLinesModel::noLyricsText()
{
    return tr("저장된 가사가 없습니다.");
}

LyricsLinesModel::LyricsLinesModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

LyricsLinesModel::LyricsLinesModel(const std::optional<QString>& string, QObject* parent)
    : QAbstractListModel(parent)
{
    if (!string)
        return;
    string_ = normalized(*string);
    // Empty pieces stay: an empty text is one empty row, a final line feed a last empty row.
    array_ = string_->split(u'\n', Qt::KeepEmptyParts);
}

LyricsLinesModel::LyricsLinesModel(const std::optional<QString>& string, std::optional<Candidate> record,
                                   QObject* parent)
    : LyricsLinesModel(string, parent)
{
    record_ = std::move(record);
}

std::optional<QList<LyricLine>> LyricsLinesModel::timedLines() const
{
    if (!record_ || !record_->sync)
        return std::nullopt;
    const QList<LyricLine> lines = LrcFile::lines(*record_);
    const bool anyText =
        std::any_of(lines.begin(), lines.end(), [](const LyricLine& line) { return !line.text.trimmed().isEmpty(); });
    // A candidate with times but only blank or whitespace lines counts as having none.
    if (!anyText)
        return std::nullopt;
    return lines;
}

std::optional<QString> LyricsLinesModel::excerpt(QList<int> rows) const
{
    if (!array_)
        return std::nullopt;
    std::sort(rows.begin(), rows.end());
    QStringList excerpt;
    for (int row : rows) {
        if (row >= 0 && row < array_->size())
            excerpt.append(array_->at(row));
    }
    if (excerpt.isEmpty())
        return std::nullopt;
    return excerpt.join(u'\n');
}

QString LyricsLinesModel::normalized(const QString& text)
{
    QString result = TextCodec::nfkc(text);
    // The pair goes first: if single "\r" were replaced before it, "a\r\nb" would become "a\n\nb"
    // and gain an empty row.
    result.replace(u"\r\n"_s, u"\n"_s);
    result.replace(u'\r', u'\n');
    return result;
}

int LyricsLinesModel::lineCount() const
{
    return string_ && array_ ? int(array_->size()) : 1;
}

QString LyricsLinesModel::line(int row) const
{
    if (string_ && array_)
        return row >= 0 && row < array_->size() ? array_->at(row) : QString();
    return noLyricsText();
}

int LyricsLinesModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : lineCount();
}

QVariant LyricsLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // A row shows a huge line cut, as the window's labels do: laid out whole it would hold the
    // window up; the text itself, kept for a save, stays whole.
    return role == Qt::DisplayRole ? NowPlayingView::shownText(line(index.row())) : line(index.row());
}
