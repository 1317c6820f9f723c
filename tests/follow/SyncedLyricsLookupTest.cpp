#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/Song.h"
#include "follow/SyncedLyricsCache.h"
#include "follow/SyncedLyricsLookup.h"
#include "platform/Settings.h"
#include "support/FakeAlsong.h"
#include "support/FakeHttpServer.h"
#include "support/FakeLrclibDatabase.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray alsongPath = "/alsongwebservice/service1.asmx";

// The default order on a song with every kind of source: the LRC file beats the tag, the tag
// beats the services, and no service is asked while a local source has lines.
TEST(SyncedLyricsLookupOrder, LocalSourcesFirstAndNoServiceAskedWhenTheyHaveLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each lookup here must reach the services: nothing is kept between them.
    Settings::setValue(u"lyricsCache/maxEntries"_s, 0);
    // A FLAC-named file is fingerprinted from its start, so Alsong can be asked; Gom takes MP3 only.
    const QString audio = dir.filePath(u"song.flac"_s);
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(400000, 'x'));
    file.close();
    QFile sidecar(dir.filePath(u"song.lrc"_s));
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write("[00:01.00]from the file\n");
    sidecar.close();

    FakeHttpServer services;
    for (const char* key : {"alsong", "gom", "lrclib"})
        Settings::setValue(u"services/"_s + QLatin1StringView(key), services.baseUrl());
    Settings::setValue(u"services/timeoutMs"_s, 2000);
    const std::shared_ptr<Song> song = Song::fromTrack(
        FakeTrack::fixed(u"id"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s, QUrl::fromLocalFile(audio)));
    ASSERT_TRUE(song);
    song->setLyrics(u"[00:02.00]from the tag"_s);

    const SyncedLyricsLookup lookup;
    const auto found = [&] {
        const std::optional<Candidate> result = lookup.find(song);
        return result ? result->source.value_or(QString()) + u": "_s + result->lyricsArray->at(2) : u"none"_s;
    };
    EXPECT_EQ(found(), u"LRC file: from the file"_s);
    EXPECT_TRUE(services.requests().isEmpty());

    ASSERT_TRUE(QFile::remove(dir.filePath(u"song.lrc"_s)));
    EXPECT_EQ(found(), u"lyrics tag: from the tag"_s);
    EXPECT_TRUE(services.requests().isEmpty());

    // Plain lyrics in the tag: the services are asked in turn.
    song->setLyrics(u"plain words"_s);
    EXPECT_EQ(found(), u"none"_s);
    QList<QByteArray> asked;
    for (const FakeHttpRequest& request : services.requests())
        asked.append(request.path);
    // (The open database is searched when it does not know the tags as they are.)
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (QList<QByteArray>{"/alsongwebservice/service1.asmx", "/api/get", "/api/search", "/api/search"}));

    FakeHttpAnswer lrclib;
    lrclib.contentType = "application/json";
    lrclib.body =
        R"({"trackName":"Afterglow","artistName":"The Marlows","syncedLyrics":"[00:03.00]from the database"})";
    services.on("GET", "/api/get", lrclib);
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
    Settings::remove(u"lyricsCache/maxEntries"_s);
}

// A song whose file Alsong can be asked about, fake services for Alsong and the open database,
// and a cache folder of its own.
class LookupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(u"cache"_s)));
        audio = dir.filePath(u"song.flac"_s);
        QFile file(audio);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(400000, 'x'));
        file.close();
        Settings::setValue(u"services/timeoutMs"_s, 20000);
        Settings::setValue(u"services/deadlineMs"_s, 25000);
        song = songNamed(u"Afterglow"_s);
        answerDatabase("from the database");
    }

    void TearDown() override
    {
        qputenv("XDG_CACHE_HOME", previousCache);
        Settings::remove(u"services/deadlineMs"_s);
        Settings::remove(u"services/timeoutMs"_s);
    }

    std::shared_ptr<Song> songNamed(const QString& title) const
    {
        return Song::fromTrack(
            FakeTrack::fixed(u"id"_s, title, u"Hush!"_s, u"The Marlows"_s, QUrl::fromLocalFile(audio)));
    }

    // The database's record of the track asked about (its names), with this line at 3 s;
    // empty: it knows no such track.
    void answerDatabase(const QByteArray& line, int status = 200)
    {
        database.onRequest("GET", "/api/get", [line, status](const FakeHttpRequest& request) {
            const QUrlQuery query(QString::fromUtf8(request.query));
            FakeHttpAnswer answer;
            answer.status = status;
            answer.contentType = "application/json";
            if (!line.isEmpty()) {
                const QJsonObject record{{u"trackName"_s, query.queryItemValue(u"track_name"_s, QUrl::FullyDecoded)},
                                         {u"artistName"_s, query.queryItemValue(u"artist_name"_s, QUrl::FullyDecoded)},
                                         {u"syncedLyrics"_s, u"[00:03.00]"_s + QString::fromUtf8(line)}};
                answer.body = QJsonDocument(record).toJson(QJsonDocument::Compact);
            }
            return answer;
        });
    }

    // Alsong's answer with this line at 1 s.
    void answerAlsong(const QByteArray& line)
    {
        FakeHttpAnswer answer;
        answer.contentType = "application/soap+xml";
        answer.body = FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!", {"[00:01.00]" + line});
        alsong.on("POST", alsongPath, answer);
    }

    // "source: first line", or "none".
    QString found(SyncedLyricsLookup::Cache cache = SyncedLyricsLookup::Cache::Use)
    {
        const std::optional<Candidate> result =
            SyncedLyricsLookup().find(song, SyncedLyricsLookup::Reach::Everything, cache);
        if (!result)
            return u"none"_s;
        return result->source.value_or(QString()) + u": "_s + result->lyricsArray.value_or(QStringList()).value(2);
    }

    qsizetype requestCount() const { return alsong.requests().size() + database.requests().size(); }

    QTemporaryDir dir;
    QByteArray previousCache;
    QString audio;
    std::shared_ptr<Song> song;
    FakeHttpServer alsong;
    FakeHttpServer database;
    ScopedService alsongService{u"alsong"_s, alsong.baseUrl()};
    ScopedService gomService{u"gom"_s, database.baseUrl()};
    ScopedService databaseService{u"lrclib"_s, database.baseUrl()};
    std::atomic<bool> alsongAsked = false;
    std::atomic<bool> alsongAnswered = false;
};

using SyncedLyricsLookupParallel = LookupFixture;

// The services are asked at once. While Alsong is still asking (held here until the test lets
// it answer), the database's lines are there to show; Alsong's lines, the preferred ones,
// replace them when they come, and are the answer. Without lines from Alsong, whatever its
// failure, the database's lines are the answer.
TEST_F(SyncedLyricsLookupParallel, TheFirstLinesShowAtOnceAndThePreferredOnesAreTheAnswer)
{
    FakeHttpAnswer lines;
    lines.contentType = "application/soap+xml";
    lines.body = FakeAlsong::lyricsBody("Afterglow", "The Marlows", "Hush!", {"[00:01.00]from Alsong"});
    FakeHttpAnswer none = lines;
    none.body = "<GetLyric5Result><strStatusID>0</strStatusID></GetLyric5Result>";
    FakeHttpAnswer failure;
    failure.status = 500;
    FakeHttpAnswer hangUp;
    hangUp.hangUp = true;
    FakeHttpAnswer timeOut = lines;
    timeOut.delayMs = 5000;
    const struct {
        const char* what;
        FakeHttpAnswer alsong;
        // Alsong answers only once the test has taken the first lines.
        bool held;
        QString answer;
    } cases[] = {
        {"Alsong has lines", lines, false, u"Alsong: from Alsong"_s},
        {"Alsong has lines after the database", lines, true, u"Alsong: from Alsong"_s},
        {"Alsong has no lines after the database", none, true, u"LRCLIB: from the database"_s},
        {"Alsong has no lines", none, false, u"LRCLIB: from the database"_s},
        {"Alsong fails", failure, false, u"LRCLIB: from the database"_s},
        {"Alsong hangs up", hangUp, false, u"LRCLIB: from the database"_s},
        {"Alsong times out", timeOut, false, u"LRCLIB: from the database"_s},
    };
    const auto shown = [](const std::optional<Candidate>& result) {
        return result
            ? result->source.value_or(QString()) + u": "_s + result->lyricsArray.value_or(QStringList()).value(2)
            : u"none"_s;
    };
    // Each lookup asks: nothing is kept between them.
    Settings::setValue(u"lyricsCache/maxEntries"_s, 0);
    Settings::setValue(u"services/timeoutMs"_s, 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        alsongAsked = false;
        alsongAnswered = false;
        alsong.onRequest("POST", alsongPath, [this, open, held = c.held, answer = c.alsong](const FakeHttpRequest&) {
            alsongAsked = true;
            if (held)
                open.wait_for(20s);
            alsongAnswered = true;
            return answer;
        });
        const std::shared_ptr<SyncedLyricsLookup::Pending> pending = SyncedLyricsLookup().start(song);
        if (c.held) {
            EXPECT_EQ(shown(pending->first()), u"LRCLIB: from the database"_s);
            EXPECT_FALSE(alsongAnswered);
            EXPECT_EQ(shown(pending->better()), u"none"_s);
            gate.set_value();
            if (c.answer.startsWith(u"Alsong"_s)) {
                // The preferred lines are offered in place of the ones shown once they are there.
                std::optional<Candidate> better;
                for (int look = 0; look < 2000 && !better; ++look) {
                    better = pending->better();
                    std::this_thread::sleep_for(5ms);
                }
                EXPECT_EQ(shown(better), c.answer);
            }
        }
        EXPECT_EQ(shown(pending->answer()), c.answer);
        EXPECT_EQ(shown(pending->better()), u"none"_s);
        EXPECT_TRUE(alsongAsked);
        if (!c.held)
            gate.set_value();
    }
    Settings::remove(u"lyricsCache/maxEntries"_s);
}

using SyncedLyricsCacheTest = LookupFixture;

// What the network gave is shown again without a request, from a lookup of its own, with its
// source; a "none" too, until it expires; a failure is no "none" to keep.
TEST_F(SyncedLyricsCacheTest, APlayedTrackIsShownAgainWithoutARequest)
{
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
    const qsizetype asked = requestCount();
    EXPECT_GT(asked, 0);
    answerDatabase("changed meanwhile");
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
    EXPECT_EQ(requestCount(), asked);

    // The refresh asks again and keeps what it got.
    EXPECT_EQ(found(SyncedLyricsLookup::Cache::Refresh), u"LRCLIB: changed meanwhile"_s);
    EXPECT_GT(requestCount(), asked);
    const qsizetype refreshed = requestCount();
    EXPECT_EQ(found(), u"LRCLIB: changed meanwhile"_s);
    EXPECT_EQ(requestCount(), refreshed);

    // Another track is its own entry; the database knows nothing of it: "none" is kept.
    song = songNamed(u"Another"_s);
    answerDatabase({}, 404);
    EXPECT_EQ(found(), u"none"_s);
    const qsizetype noneAsked = requestCount();
    answerDatabase("from the database");
    EXPECT_EQ(found(), u"none"_s);
    EXPECT_EQ(requestCount(), noneAsked);

    // Until it is older than its lifetime.
    const QString entry = SyncedLyricsCache::folder() + u'/' + SyncedLyricsCache::key(*song) + u".json"_s;
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(SyncedLyricsCache::noneLifetime);
    object.insert(u"savedAt"_s, object.value(u"savedAt"_s).toDouble() - double(lifetime.count()) - 1000);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
    file.close();
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);

    // A service that failed leaves no "none" behind: the next lookup asks again.
    song = songNamed(u"A third"_s);
    answerDatabase({}, 500);
    EXPECT_EQ(found(), u"none"_s);
    answerDatabase("from the database");
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
}

// An entry that is not one as the cache writes it is ignored (the network asked, its answer
// kept in its place); one of another track never answers for this one.
TEST_F(SyncedLyricsCacheTest, ADamagedEntryIsIgnoredAndReplaced)
{
    const QList<std::pair<const char*, QByteArray>> damages = {
        {"cut short", "{\"format\":1,\"track\":["},
        {"not JSON", "\x00\x01garbage"},
        {"empty", ""},
        {"another version", "{\"format\":99}"},
        {"lines without times", "{\"format\":1,\"source\":\"LRCLIB\",\"sync\":[1],\"lines\":[\"a\",\"b\"]}"},
        {"times that are text", "{\"format\":1,\"source\":\"LRCLIB\",\"sync\":[\"1\"],\"lines\":[\"a\"]}"},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
        const QString entry = SyncedLyricsCache::folder() + u'/' + SyncedLyricsCache::key(*song) + u".json"_s;
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        database.clearRequests();
        EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
        EXPECT_FALSE(database.requests().isEmpty());
        // Replaced: the next lookup needs no request.
        database.clearRequests();
        EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
        EXPECT_TRUE(database.requests().isEmpty());
    }

    // The entry of another track copied under this track's name.
    const std::shared_ptr<Song> track = song;
    const std::shared_ptr<Song> other = songNamed(u"Another"_s);
    answerDatabase("other lines");
    song = other;
    EXPECT_EQ(found(), u"LRCLIB: other lines"_s);
    song = track;
    const QString folder = SyncedLyricsCache::folder();
    QFile::remove(folder + u'/' + SyncedLyricsCache::key(*song) + u".json"_s);
    ASSERT_TRUE(QFile::copy(folder + u'/' + SyncedLyricsCache::key(*other) + u".json"_s,
                            folder + u'/' + SyncedLyricsCache::key(*song) + u".json"_s));
    answerDatabase("from the database");
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
}

// The cache holds at most its bound of entries: a new one pushes out the one used longest ago.
TEST_F(SyncedLyricsCacheTest, TheEntryUsedLongestAgoGoesFirst)
{
    Settings::setValue(u"lyricsCache/maxEntries"_s, 3);
    const QStringList titles = {u"one"_s, u"two"_s, u"three"_s, u"four"_s};
    const auto cached = [&](const QString& title) {
        song = songNamed(title);
        database.clearRequests();
        found();
        return database.requests().isEmpty();
    };
    for (const QString& title : titles.mid(0, 3)) {
        EXPECT_FALSE(cached(title)) << qPrintable(title);
        // The times of the files tell the order of use.
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(cached(u"one"_s));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(cached(u"four"_s));
    EXPECT_EQ(QDir(SyncedLyricsCache::folder()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(cached(u"one"_s));
    EXPECT_TRUE(cached(u"four"_s));
    EXPECT_FALSE(cached(u"two"_s));
    Settings::remove(u"lyricsCache/maxEntries"_s);
}

using SyncedLyricsLookupReject = LookupFixture;

// Lines marked wrong are passed over for that track wherever they come from, from then on: the
// next source's lines show, and after the last none. Another track is not touched.
TEST_F(SyncedLyricsLookupReject, TheNextSourceOrNoneAfterTheShownLinesAreMarkedWrong)
{
    QFile sidecar(dir.filePath(u"song.lrc"_s));
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write("[00:01.00]from the file\n");
    sidecar.close();
    song->setLyrics(u"[00:02.00]from the tag"_s);
    answerAlsong("from Alsong");

    const QStringList expected = {u"LRC file: from the file"_s, u"lyrics tag: from the tag"_s, u"Alsong: from Alsong"_s,
                                  u"LRCLIB: from the database"_s, u"none"_s};
    for (const QString& shown : expected) {
        EXPECT_EQ(found(), shown);
        const std::optional<Candidate> result = SyncedLyricsLookup().find(song);
        if (result) {
            EXPECT_TRUE(SyncedLyricsLookup::reject(*song, *result));
        }
    }
    const std::shared_ptr<Song> other = songNamed(u"Another"_s);
    other->setLyrics(u"[00:02.00]from the tag"_s);
    const std::optional<Candidate> otherResult = SyncedLyricsLookup().find(other);
    ASSERT_TRUE(otherResult);
    EXPECT_EQ(otherResult->source, u"LRC file"_s);
}

// After the database's lines are marked wrong, its next best record of the track is shown (an
// upload the search finds) before giving up on it: only once that too is marked wrong does the
// lookup give none. The rejections are kept: a lookup of its own afterwards, with the database
// asked again, passes over both.
TEST_F(SyncedLyricsLookupReject, TheDatabasesNextBestRecordBeforeTheNextSource)
{
    FakeLrclibDatabase records(database);
    records.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200, u"[00:03.00]first upload"_s);
    records.add(u"Afterglow"_s, u"The Marlows"_s, u"Hush!"_s, 200, u"[00:03.00]second upload"_s);
    // Not this recording: never shown.
    records.add(u"Afterglow (Live)"_s, u"The Marlows"_s, u"Live"_s, 200, u"[00:03.00]live"_s);

    for (const QString& shown : {u"LRCLIB: first upload"_s, u"LRCLIB: second upload"_s, u"none"_s}) {
        database.clearRequests();
        EXPECT_EQ(found(), shown);
        const std::optional<Candidate> result = SyncedLyricsLookup().find(song);
        if (result) {
            EXPECT_TRUE(SyncedLyricsLookup::reject(*song, *result));
        }
    }
    database.clearRequests();
    EXPECT_EQ(found(SyncedLyricsLookup::Cache::Refresh), u"none"_s);
    EXPECT_FALSE(database.requests().isEmpty());
}

} // namespace

// Lines kept with their word times, translations and language come back as they went in, so a
// word-by-word line replayed from the cache fills as it did from the service; an entry whose
// words do not match its lines is not one.
TEST_F(SyncedLyricsCacheTest, WordTimesAndTranslationsComeBackWithTheLines)
{
    Candidate record;
    record.source = u"LRCLIB"_s;
    record.sync = QList<float>{3.0f, 6.5f};
    record.lyricsArray = QStringList{u"Down by the river"_s, u"달빛이"_s};
    record.words = QList<QList<LyricWord>>{
        {{0.0f, u"Down "_s}, {0.4f, u"by "_s}, {0.9f, u"the "_s}, {1.2f, u"river"_s}, {2.0f, {}}}, {}};
    record.translations = QStringList{u"강가에서"_s, u"Moonlight"_s};
    record.language = u"en"_s;
    ASSERT_TRUE(SyncedLyricsCache::store(*song, record));
    const std::optional<SyncedLyricsCache::Entry> entry = SyncedLyricsCache::find(*song);
    ASSERT_TRUE(entry && entry->found);
    EXPECT_EQ(entry->found->lyricsArray, record.lyricsArray);
    EXPECT_EQ(entry->found->words, record.words);
    EXPECT_EQ(entry->found->translations, record.translations);
    EXPECT_EQ(entry->found->language, record.language);

    // Plain lines stay plain.
    Candidate plain = record;
    plain.words.reset();
    plain.translations.reset();
    plain.language.reset();
    ASSERT_TRUE(SyncedLyricsCache::store(*song, plain));
    const std::optional<SyncedLyricsCache::Entry> plainEntry = SyncedLyricsCache::find(*song);
    ASSERT_TRUE(plainEntry && plainEntry->found);
    EXPECT_FALSE(plainEntry->found->words);
    EXPECT_FALSE(plainEntry->found->translations);

    const QString path = SyncedLyricsCache::folder() + u'/' + SyncedLyricsCache::key(*song) + u".json"_s;
    ASSERT_TRUE(SyncedLyricsCache::store(*song, record));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    ASSERT_TRUE(object.value(u"words"_s).isArray());
    object.insert(u"words"_s, QJsonArray{QJsonArray{}});
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
    file.close();
    const std::optional<SyncedLyricsCache::Entry> damaged = SyncedLyricsCache::find(*song);
    EXPECT_FALSE(damaged && damaged->found);
}
