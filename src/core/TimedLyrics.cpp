/*
 * Builds the display record out of timed lines, and holds the size limits for their sources. The
 * main record() fills four parallel lists for times, texts, words and translations, where one
 * index means the same display line in each; the other overload first splits word times out of the
 * texts and then calls it. Lines must come in time order, since a translation is recognised only
 * by comparing a line with the one kept just before it.
 */
#include "core/TimedLyrics.h"

#include <QCoreApplication>

#include "core/LrcParser.h"
#include "core/Song.h"
#include "core/SongTiming.h"
#include "platform/SystemLog.h"

using namespace Qt::StringLiterals;

float TimedLyrics::sentinelTime()
{
    return SongTiming::timecodeToSeconds(u"99:99.99"_s);
}

Candidate TimedLyrics::record(const QList<Line>& lines)
{
    const float sentinel = sentinelTime();
    QList<float> sync{-1.0f, -1.0f};
    QStringList texts{u" "_s, u" "_s};
    QList<QList<LyricWord>> words{{}, {}};
    QStringList translations{QString(), QString()};
    // Four more than the lines, for the two blank entries at each end.
    sync.reserve(lines.size() + 4);
    texts.reserve(lines.size() + 4);
    words.reserve(lines.size() + 4);
    translations.reserve(lines.size() + 4);
    bool anyWords = false;
    bool anyTranslation = false;
    for (const Line& line : lines) {
        // The first two entries are the blanks at -1, so the size check keeps the first real line
        // from being taken for a translation of a blank. Exact comparison works for equal time
        // codes, which parse to the same float.
        const bool sameTime = sync.size() > 2 && sync.last() == line.seconds;
        if (!sameTime) {
            sync.append(line.seconds);
            texts.append(line.text);
            words.append(line.words);
            translations.append(QString());
            anyWords = anyWords || !line.words.isEmpty();
            continue;
        }
        // A repeat of the main text is dropped too, so it does not show up as its own translation.
        if (line.text.isEmpty() || line.text == texts.last())
            continue;
        // The line kept so far was blank, so this text and its words take its place, under the
        // time already stored.
        if (texts.last().isEmpty()) {
            texts.last() = line.text;
            words.last() = line.words;
            anyWords = anyWords || !line.words.isEmpty();
        } else {
            QString& translation = translations.last();
            // With "A", "B" and "C" all at 12.5 s, the line stays "A" and its translation becomes
            // "B / C".
            translation += (translation.isEmpty() ? QString() : u" / "_s) + line.text;
            anyTranslation = true;
        }
    }
    sync += QList<float>{sentinel, sentinel};
    texts += QStringList{u" "_s, u" "_s};
    words += QList<QList<LyricWord>>{{}, {}};
    translations += QStringList{QString(), QString()};

    Candidate result;
    // The plain text as it was written: a translation under its line.
    QString plain;
    // Translations add lines here that lyricsArray does not have, so a line number in the plain
    // text is not an index into the lists. The example above gives " ", " ", "A", "B / C", " ", "
    // ": six lines for five entries.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            plain += u'\n';
        plain += texts.at(i);
        if (!translations.at(i).isEmpty())
            plain += u'\n' + translations.at(i);
    }
    result.sync = sync;
    result.lyricsArray = texts;
    result.lyricsString = plain;
    // Words and translations are set only when a line has some; otherwise the candidate keeps its
    // own initial values for them.
    if (anyWords)
        result.words = words;
    if (anyTranslation)
        result.translations = translations;
    result.accuracy = 1000;
    return result;
}

Candidate TimedLyrics::record(const QList<float>& sync, const QStringList& lines)
{
    QList<Line> timed;
    // Times without a text, or texts without a time, are left off at the end.
    const qsizetype n = std::min(sync.size(), lines.size());
    timed.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        LrcParser::WordedText worded = LrcParser::words(lines.at(i), qint64(double(sync.at(i)) * 1000.0));
        timed.append({sync.at(i), std::move(worded.text), std::move(worded.words)});
    }
    return record(timed);
}

bool TimedLyrics::withinCaps(qint64 bytes, qsizetype lines, const QString& origin)
{
    // Both limits are inclusive: exactly maxBytes and exactly maxLines still pass.
    if (bytes > maxBytes) {
        SystemLog::log(QCoreApplication::translate("TimedLyrics", "싱크 가사가 %2 MiB 보다 커서 쓰지 않았습니다: %1")
                           .arg(origin)
                           .arg(maxBytes / (1024 * 1024)));
        return false;
    }
    if (lines > maxLines) {
        SystemLog::log(QCoreApplication::translate("TimedLyrics", "싱크 가사가 %2 줄이 넘어서 쓰지 않았습니다: %1")
                           .arg(origin)
                           .arg(maxLines));
        return false;
    }
    return true;
}

qint64 TimedLyrics::utf8Size(QStringView text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        // "a" counts 1, "é" 2, "가" 3, and an emoji outside the basic plane 2 + 2 = 4.
        const char16_t unit = c.unicode();
        // A surrogate pair is one character of four bytes: two for each half.
        bytes += unit < 0x80 ? 1 : (unit < 0x800 || QChar::isSurrogate(unit)) ? 2 : 3;
    }
    return bytes;
}
