#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/Candidate.h"
#include "core/LyricLine.h"

// The rows of the search panel's lyrics list: one lyrics text, normalised (NFKC, line feeds
// only) and cut into one row per line. It keeps the normalised text, which is what the editor
// shows and what a save writes. A source without text shows the single row noLyricsText. It
// also keeps the candidate the text comes from, when it is one, whose times "save as LRC" takes.
class LyricsLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static QString noLyricsText();

    explicit LyricsLinesModel(QObject* parent = nullptr);
    explicit LyricsLinesModel(const std::optional<QString>& string, QObject* parent = nullptr);
    LyricsLinesModel(const std::optional<QString>& string, std::optional<Candidate> record, QObject* parent = nullptr);

    // NFKC, then "\r\n" and the remaining "\r" become "\n".
    static QString normalized(const QString& text);

    int lineCount() const;
    QString line(int row) const;

    std::optional<QString> string() const { return string_; }
    std::optional<QStringList> array() const { return array_; }
    const std::optional<Candidate>& record() const { return record_; }

    // The timed lines of the candidate, when it has times and a line with text; else none.
    std::optional<QList<LyricLine>> timedLines() const;
    // The lines of these rows in row order, joined by line feeds; none when no row names a line
    // (the single noLyricsText row stands for no line).
    std::optional<QString> excerpt(QList<int> rows) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::optional<QString> string_;
    std::optional<QStringList> array_;
    std::optional<Candidate> record_;
};
