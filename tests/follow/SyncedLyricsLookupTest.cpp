#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/Song.h"
#include "follow/SyncedLyricsLookup.h"
#include "platform/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"

using namespace Qt::StringLiterals;

namespace {

// The default order on a song with every kind of source: the LRC file beats the tag, the tag
// beats the services, and no service is asked while a local source has lines.
TEST(SyncedLyricsLookupOrder, LocalSourcesFirstAndNoServiceAskedWhenTheyHaveLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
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
    EXPECT_EQ(asked, (QList<QByteArray>{"/alsongwebservice/service1.asmx", "/api/get", "/api/search", "/api/search"}));

    FakeHttpAnswer lrclib;
    lrclib.contentType = "application/json";
    lrclib.body = R"({"trackName":"Afterglow","artistName":"The Marlows","syncedLyrics":"[00:03.00]from the database"})";
    services.on("GET", "/api/get", lrclib);
    EXPECT_EQ(found(), u"LRCLIB: from the database"_s);
}

}  // namespace
