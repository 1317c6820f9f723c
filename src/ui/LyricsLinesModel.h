#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <optional>

// The rows of the search panel's lyrics list: one lyrics text, normalised (NFKC, line feeds
// only) and cut into one row per line. It keeps the normalised text, which is what the editor
// shows and what a save writes. A source without text shows the single row noLyricsText.
class LyricsLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    static QString noLyricsText();

    explicit LyricsLinesModel(QObject* parent = nullptr);
    explicit LyricsLinesModel(const std::optional<QString>& string, QObject* parent = nullptr);

    // NFKC, then "\r\n" and the remaining "\r" become "\n".
    static QString normalized(const QString& text);

    int lineCount() const;
    QString line(int row) const;

    std::optional<QString> string() const { return string_; }
    std::optional<QStringList> array() const { return array_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::optional<QString> string_;
    std::optional<QStringList> array_;
};
