// Every provider of the searches says why it found nothing, from the shared request helpers,
// without a secret in the reason.

#include <gtest/gtest.h>

#include <QUrl>
#include <memory>
#include <mutex>

#include "ProviderTestSupport.h"
#include "core/Song.h"
#include "providers/ProviderLists.h"
#include "providers/ProviderRequests.h"
#include "search/SearchJob.h"
#include "support/FakeHttpServer.h"
#include "support/FakeTrack.h"
#include "support/ScopedLanguage.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList serviceKeys = {u"alsong"_s,    u"gom"_s,       u"naverSearch"_s, u"naverMusic"_s,
                                 u"gasazip"_s,   u"lyricwiki"_s, u"utamap"_s,      u"bugsSearch"_s,
                                 u"bugsMusic"_s, u"bugsImage"_s, u"coverholic"_s,  u"lrclib"_s};

// The reasons of one search, by provider.
QMap<QString, QString> reasonsOf(const std::shared_ptr<Song>& song, const QList<ProviderFactory>& providers)
{
    std::mutex mutex;
    QMap<QString, QString> reasons;
    SearchJob::Listener listener;
    listener.failed = [&](const QString& provider, const QString& reason) {
        std::lock_guard lock(mutex);
        reasons.insert(provider, reason);
    };
    SearchJob job(song, providers, listener);
    job.start();
    EXPECT_TRUE(job.waitUntilFinished(std::chrono::seconds(60)));
    std::lock_guard lock(mutex);
    return reasons;
}

std::shared_ptr<Song> songWithoutFile()
{
    return Song::fromTrack(FakeTrack::fixed(u"id"_s, u"Afterglow"_s, u"Hush!"_s, u"The Marlows"_s));
}

} // namespace

TEST(ProviderOutcomeReasonTest, ErrorPagesAndAFileMissingAreNamed)
{
    // The reasons in English (the Korean ones are the sources, which other tests read).
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    // The fake answers 404 to every request.
    FakeHttpServer server;
    std::vector<std::unique_ptr<ScopedService>> services;
    for (const QString& key : serviceKeys)
        services.push_back(std::make_unique<ScopedService>(key, server.baseUrl()));

    const QMap<QString, QString> lyrics = reasonsOf(songWithoutFile(), ProviderLists::lyricsProviders());
    EXPECT_EQ(lyrics.keys(),
              (QStringList{u"Alsong"_s, u"Gasazip"_s, u"Gom"_s, u"LRCLIB"_s, u"LyricWiki"_s, u"Naver"_s, u"Utamap"_s}));
    EXPECT_EQ(lyrics.value(u"Alsong"_s), u"no audio file"_s);
    EXPECT_EQ(lyrics.value(u"Gom"_s), u"no audio file"_s);
    for (const QString& provider : {u"Naver"_s, u"Gasazip"_s})
        EXPECT_EQ(lyrics.value(provider), u"HTTP status 404"_s) << provider.toStdString();

    const QMap<QString, QString> artwork = reasonsOf(songWithoutFile(), ProviderLists::artworkProviders());
    EXPECT_EQ(artwork.value(u"Bugs"_s), u"HTTP status 404"_s);
    EXPECT_EQ(artwork.value(u"Coverholic"_s), u"HTTP status 404"_s);
}

TEST(ProviderOutcomeReasonTest, ProvidersUnderTheSearchDeadlineKeepTheirNamesAndReasons)
{
    // The reasons in English (the Korean ones are the sources, which other tests read).
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    FakeHttpServer server;
    std::vector<std::unique_ptr<ScopedService>> services;
    for (const QString& key : serviceKeys)
        services.push_back(std::make_unique<ScopedService>(key, server.baseUrl()));
    // Coverholic lists another artist's album: its reason is the rejection, with the accuracy.
    server.on("GET", "/",
              providertest::reply(200,
                                  "<td class=\"rst_img\"><a id=\"thumb1\" href=\"/c/1.jpg\"></a></td>"
                                  "<td class=\"rst_txt\"><p>Hush!</p><p>Someone Else</p></td>"));
    const QMap<QString, QString> reasons =
        reasonsOf(songWithoutFile(), ProviderLists::withDeadline(ProviderLists::artworkProviders()));
    EXPECT_EQ(reasons.keys(), (QStringList{u"Bugs"_s, u"Coverholic"_s}));
    EXPECT_EQ(reasons.value(u"Bugs"_s), u"HTTP status 404"_s);
    EXPECT_TRUE(reasons.value(u"Coverholic"_s)
                    .startsWith(u"rejected by validation: \u00abHush!\u00bb by \u00abSomeone Else\u00bb, accuracy "_s))
        << reasons.value(u"Coverholic"_s).toStdString();
}

TEST(ProviderOutcomeReasonTest, AServiceThatIsNotThereIsNamedWithoutItsAddress)
{
    // The reasons in English (the Korean ones are the sources, which other tests read).
    ScopedLanguage english(u"en"_s);
    ASSERT_TRUE(english.installed());
    std::vector<std::unique_ptr<ScopedService>> services;
    for (const QString& key : serviceKeys)
        services.push_back(std::make_unique<ScopedService>(key, u"http://127.0.0.1:%1"_s.arg(closedPort())));
    const QMap<QString, QString> reasons = reasonsOf(songWithoutFile(), ProviderLists::artworkProviders());
    ASSERT_EQ(reasons.size(), 2);
    for (const QString& reason : reasons) {
        EXPECT_EQ(reason, u"no answer: refused"_s);
        EXPECT_FALSE(reason.contains(u"127.0.0.1"_s)) << reason.toStdString();
    }

    // A transport text that quotes an address loses it.
    HttpResponse answer;
    answer.error = u"Failed with https://api.example.com/x?key=s3cret"_s;
    EXPECT_EQ(ProviderRequests::failureReason(answer), u"no answer: Failed with (address)"_s);
    answer.ok = true;
    answer.status = 404;
    EXPECT_EQ(ProviderRequests::failureReason(answer), u"HTTP status 404"_s);
}
