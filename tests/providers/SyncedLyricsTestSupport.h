#pragma once

// Shared by the Alsong and Gom tests: a local fake service, a short time-out, audio-shaped files,
// a song record that points at them, and the check of a table of answers.

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "ProviderTestSupport.h"
#include "core/Song.h"
#include "core/SongTiming.h"
#include "platform/WorkQueue.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"

namespace synced_test {

inline const QByteArray kFrameMark("\x00\x00\xFF\xFB", 4);

// Bytes shaped like an MP3 with a tag: no 00 or FF anywhere but the frame mark at markAt.
inline QByteArray mp3Like(qsizetype size, qsizetype markAt)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 11 + 5) % 251 + 1);
    bytes.replace(0, 3, "ID3");
    if (markAt >= 0)
        bytes.replace(markAt, kFrameMark.size(), kFrameMark);
    return bytes;
}

inline QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The time of the two entries after the last line.
inline const float kSentinel = SongTiming::timecodeToSeconds(QStringLiteral("99:99.99"));

struct AnswerCase {
    const char* what;
    QString answer;
    std::optional<QList<float>> sync; // none: no record
    QStringList lines; // between the lead-in and the sentinel entries
};

// Each answer read by parseAnswer gives the record of the case: the lines between two blank
// lines at -1 and two at the sentinel, or no record at all.
template <typename ParseAnswer> void expectAnswerCases(const QList<AnswerCase>& cases, ParseAnswer parseAnswer)
{
    for (const AnswerCase& c : cases) {
        const std::optional<Candidate> record = parseAnswer(c.answer);
        ASSERT_EQ(bool(record), bool(c.sync)) << c.what;
        if (!record)
            continue;
        EXPECT_EQ(record->sync, (QList<float>{-1, -1} + *c.sync + QList<float>{kSentinel, kSentinel})) << c.what;
        EXPECT_EQ(record->lyricsArray,
                  QStringList({QStringLiteral(" "), QStringLiteral(" ")}) + c.lines
                      + QStringList({QStringLiteral(" "), QStringLiteral(" ")}))
            << c.what;
        EXPECT_EQ(record->lyricsString, record->lyricsArray->join(u'\n')) << c.what;
        EXPECT_EQ(record->accuracy, 1000) << c.what;
    }
}

class SyncedLyricsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QUrl writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    // Runs parse on a worker of a queue that the server destroys while it answers the request
    // (which raises the worker's cancel flag); the future holds what parse gave.
    std::future<std::optional<Candidate>> parseCancelledDuringTheAnswer(const QByteArray& method,
                                                                        const QByteArray& path, const QByteArray& body,
                                                                        std::function<std::optional<Candidate>()> parse)
    {
        auto queue = std::make_shared<std::unique_ptr<WorkQueue>>(std::make_unique<WorkQueue>(1));
        auto queueMutex = std::make_shared<std::mutex>();
        server.onRequest(method, path, [queue, queueMutex, body](const FakeHttpRequest&) {
            std::lock_guard lock(*queueMutex);
            queue->reset();
            FakeHttpAnswer a;
            a.body = body;
            return a;
        });
        auto done = std::make_shared<std::promise<std::optional<Candidate>>>();
        std::future<std::optional<Candidate>> result = done->get_future();
        std::lock_guard lock(*queueMutex);
        (*queue)->enqueue([done, parse = std::move(parse)] { done->set_value(parse()); });
        return result;
    }

    static std::shared_ptr<Song> songFor(std::optional<QUrl> file)
    {
        return Song::fromTrack(FakeTrack::fixed(QStringLiteral("stub-1"), QStringLiteral("노래 & Song"),
                                                QStringLiteral("앨범"), QStringLiteral("가수"), std::move(file)));
    }

    // Short enough that a silent server fails the test quickly.
    providertest::ScopedTimeout timeout{1500};
    QTemporaryDir dir;
    FakeHttpServer server;
};

} // namespace synced_test
