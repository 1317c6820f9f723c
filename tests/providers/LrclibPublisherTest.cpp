/*
 * Runs LrclibPublisher against a fake LRCLIB on a local server. A publication goes through fixed
 * steps: the submission is checked, a challenge is requested, a nonce is searched for whose digest
 * meets the target, and the lyrics are sent with the token made of prefix and nonce. The tests
 * follow the full path once, then stop it at each step: by a bad submission, a bad challenge, a
 * refusal from the database or a cancel. One test checks the fake itself, because the others rely
 * on its token check.
 */
#include "providers/lyrics/LrclibPublisher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>

#include "ProviderTestSupport.h"
#include "platform/Http.h"
#include "providers/lyrics/LrclibProvider.h"
#include "support/FakeHttpServer.h"
#include "support/FakeLrclib.h"

using namespace Qt::StringLiterals;

namespace {

using Submission = LrclibPublisher::Submission;
using Stage = LrclibPublisher::Stage;

// Valid as it stands. Other tests take a copy and break one thing in it, so it must stay
// publishable.
Submission afterglow()
{
    Submission submission;
    submission.trackName = u"Afterglow"_s;
    submission.artistName = u"The Marlows"_s;
    submission.albumName = u"Hush!"_s;
    submission.durationSeconds = 200.6;
    // The four lines are a timed text, a blank without a time, a time past one minute with Korean
    // text, and a blank with a time. Each is written differently in the two lyrics fields checked
    // below.
    submission.lines = {{1.0, u"first line"_s}, {std::nullopt, QString()}, {62.5, u"둘째 줄"_s}, {70.0, QString()}};
    return submission;
}

// The service override takes its address from the fake, so lrclib has to be declared before it.
// Members are destroyed in reverse order, so the override goes before the server does.
class LrclibPublisherTest : public ::testing::Test {
protected:
    providertest::ScopedTimeout timeout{5000};
    FakeLrclib lrclib;
    ScopedService service{u"lrclib"_s, lrclib.server.baseUrl()};
};

TEST_F(LrclibPublisherTest, SolvesTheChallengeAndPublishesTheDocumentedBody)
{
    LrclibPublisher publisher(4);
    QList<Stage> stages;
    // The same stage may be reported many times in a row, so only changes are noted. A step back
    // to an earlier stage would still show up as an extra entry.
    const auto noteStage = [&stages](const LrclibPublisher::Progress& p) {
        if (stages.isEmpty() || stages.last() != p.stage)
            stages.append(p.stage);
    };
    const LrclibPublisher::Outcome outcome = publisher.publish(afterglow(), noteStage);
    ASSERT_TRUE(outcome.published) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.isEmpty());
    EXPECT_GT(outcome.hashesTried, 0u);
    EXPECT_EQ(stages, (QList<Stage>{Stage::RequestingChallenge, Stage::Solving, Stage::Publishing, Stage::Done}));
    EXPECT_EQ(publisher.progress().stage, Stage::Done);

    const QList<FakeLrclib::Publication> published = lrclib.published();
    ASSERT_EQ(published.size(), 1);
    const FakeLrclib::Publication& p = published.first();
    EXPECT_EQ(p.body.value(u"trackName"_s).toString(), u"Afterglow"_s);
    EXPECT_EQ(p.body.value(u"artistName"_s).toString(), u"The Marlows"_s);
    EXPECT_EQ(p.body.value(u"albumName"_s).toString(), u"Hush!"_s);
    EXPECT_DOUBLE_EQ(p.body.value(u"duration"_s).toDouble(), 200.6);
    EXPECT_EQ(p.body.value(u"plainLyrics"_s).toString(), u"first line\n\n둘째 줄\n"_s);
    // The plain text joins all four lines, so the untimed blank leaves an empty line there. The
    // synced text leaves that blank out and keeps the timed one as a bare tag: 62.5 becomes
    // [01:02.50] and 70 becomes [01:10.00].
    EXPECT_EQ(p.body.value(u"syncedLyrics"_s).toString(), u"[00:01.00]first line\n[01:02.50]둘째 줄\n[01:10.00]"_s);
    // The six fields are the ones checked above, so an additional field in the body fails here.
    EXPECT_EQ(p.body.size(), 6);
    EXPECT_EQ(p.contentType, "application/json");
    // Name, version and home page, as the database asks of its clients.
    EXPECT_TRUE(p.userAgent.startsWith(Http::userAgent() + " (https://")) << p.userAgent.constData();

    // Both requests name the client.
    for (const FakeHttpRequest& request : lrclib.server.requests())
        EXPECT_EQ(request.header("User-Agent"), LrclibProvider::userAgent()) << request.path.constData();
}

TEST_F(LrclibPublisherTest, TheFakeRefusesAReusedOrWrongToken)
{
    // The fake's check is what the tests of publishing rest on: it must refuse what the database
    // refuses.
    ASSERT_TRUE(LrclibPublisher().publish(afterglow()).published);
    const QByteArray used = lrclib.published().first().token;

    // Sent directly, because publish() would fetch a new challenge and never present the old token
    // again.
    const HttpResponse reused = Http::send(LrclibPublisher::publishRequest(afterglow(), used));
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(LrclibPublisher::failureReason(reused),
              u"LRCLIB: The provided publish token is incorrect (IncorrectPublishTokenError)"_s);

    const HttpResponse challenge = Http::send(LrclibPublisher::challengeRequest());
    const std::optional<LrclibPublisher::Challenge> fresh = LrclibPublisher::parseChallenge(challenge.body);
    ASSERT_TRUE(fresh);
    // The first nonce that does not meet the target.
    quint64 wrong = 0;
    // With an easy target a low nonce can pass by chance, so zero cannot be assumed to be wrong.
    // If 0 meets the target, 1 is tried, and so on.
    while (NonceSearch::meetsTarget(NonceSearch::digestOf(fresh->prefix, wrong), fresh->target))
        ++wrong;
    // The tokens fail in different ways: a live prefix with a wrong nonce, with an empty nonce,
    // without the colon, and a prefix the fake never gave out.
    for (const QByteArray& token : {fresh->prefix + ':' + QByteArray::number(wrong), fresh->prefix + ":", fresh->prefix,
                                    QByteArray("unknownprefix:0")})
        EXPECT_EQ(Http::send(LrclibPublisher::publishRequest(afterglow(), token)).status, 400) << token.constData();
    EXPECT_EQ(lrclib.published().size(), 1);
}

TEST_F(LrclibPublisherTest, RefusesWhatShouldNotBeGivenAwayWithoutAskingTheDatabase)
{
    struct Case {
        const char* what;
        std::function<void(Submission&)> change;
        QString reason;
    };
    const QList<Case> cases = {
        {"no title", [](Submission& s) { s.trackName = u"  "_s; }, u"곡 제목이 없습니다."_s},
        {"no artist", [](Submission& s) { s.artistName.clear(); }, u"아티스트가 없습니다."_s},
        {"no length", [](Submission& s) { s.durationSeconds.reset(); }, u"곡의 길이를 알 수 없습니다."_s},
        {"a length of zero", [](Submission& s) { s.durationSeconds = 0; }, u"곡의 길이를 알 수 없습니다."_s},
        {"a line of text without a time",
         [](Submission& s) {
             // Only text without a time is refused. The blank untimed line that afterglow()
             // already holds is accepted.
             s.lines.insert(1, {std::nullopt, u"stray"_s});
         },
         u"시간이 없는 가사 줄이 있습니다: \"stray\""_s},
        {"word times nobody timed here", [](Submission& s) { s.lines[0].text = u"<00:01.00>first <00:01.40>line"_s; },
         u"가사에 단어별 시간 태그(<mm:ss.xx>)가 남아 있습니다: \"<00:01.00>first <00:01.40>line\""_s},
        {"no timed line at all",
         [](Submission& s) {
             // The one blank line passes the check for stray text but leaves nothing with a time
             // to publish.
             s.lines = {{std::nullopt, QString()}};
         },
         u"시간이 붙은 가사 줄이 없습니다."_s},
        {"no lines", [](Submission& s) { s.lines.clear(); }, u"시간이 붙은 가사 줄이 없습니다."_s},
    };
    for (const Case& c : cases) {
        Submission submission = afterglow();
        c.change(submission);
        // refusal() and publish() must give the same reason, so a caller can ask beforehand and
        // tell the user what publishing would say.
        EXPECT_EQ(LrclibPublisher::refusal(submission), c.reason) << c.what;
        const LrclibPublisher::Outcome outcome = LrclibPublisher().publish(submission);
        EXPECT_FALSE(outcome.published) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
    }
    EXPECT_FALSE(LrclibPublisher::refusal(afterglow())) << "blank untimed gaps and an empty album are fine";
    // Checked after the loop, so it covers all the rows: not even a challenge was requested for
    // them.
    EXPECT_TRUE(lrclib.server.requests().isEmpty());
}

TEST_F(LrclibPublisherTest, SaysWhatTheDatabaseSaidWhenItRefuses)
{
    FakeHttpAnswer answer;
    answer.status = 400;
    answer.contentType = "application/json";
    // Carries a control character, a line break and 321 characters in all. The reason shown must
    // turn each such run into one space, giving "Lyrics are invalid xxx", and be cut short, with
    // the error name still standing after the cut.
    const QString longMessage = u"Lyrics\u0007 are\r\ninvalid "_s + QString(300, u'x');
    answer.body =
        QJsonDocument(QJsonObject{{u"code"_s, 400}, {u"name"_s, u"ValidationError"_s}, {u"message"_s, longMessage}})
            .toJson();
    lrclib.setPublishFault(answer);
    const LrclibPublisher::Outcome outcome = LrclibPublisher().publish(afterglow());
    EXPECT_FALSE(outcome.published);
    EXPECT_TRUE(outcome.reason.startsWith(u"LRCLIB: Lyrics are invalid xxx"_s)) << outcome.reason.toStdString();
    EXPECT_TRUE(outcome.reason.endsWith(u"x (ValidationError)"_s)) << outcome.reason.toStdString();
    EXPECT_LT(outcome.reason.size(), 260);

    // A body that is not JSON has no message to quote, so the reason falls back to the status
    // number. The content type still says JSON, so it is the body that decides.
    answer.body = "<html>Bad Gateway</html>";
    answer.status = 502;
    lrclib.setPublishFault(answer);
    EXPECT_EQ(LrclibPublisher().publish(afterglow()).reason, u"LRCLIB 이 HTTP 502 로 답했습니다."_s);
}

TEST_F(LrclibPublisherTest, ChallengesThatCannotBeSolvedAreNotSearched)
{
    struct Case {
        const char* what;
        QByteArray body;
        QString reason;
    };
    // A target of 64 F digits is met by any digest, so the rows that use it can only be refused
    // for their prefix. A colon is refused because it separates prefix and nonce in the token.
    // Twelve leading zero digits mean 48 zero bits, about 2^48 hashes on average.
    const QList<Case> cases = {
        {"not JSON", "<html>", u"LRCLIB 의 작업 증명 문제를 읽을 수 없습니다."_s},
        {"a short target", R"({"prefix":"abc","target":"00FF"})", u"LRCLIB 의 작업 증명 문제를 읽을 수 없습니다."_s},
        {"a prefix that would break the token", R"({"prefix":"a:b","target":")" + QByteArray(64, 'F') + "\"}",
         u"LRCLIB 의 작업 증명 문제를 읽을 수 없습니다."_s},
        {"a prefix with a line break", R"({"prefix":"a\nb","target":")" + QByteArray(64, 'F') + "\"}",
         u"LRCLIB 의 작업 증명 문제를 읽을 수 없습니다."_s},
        {"a target that would take days",
         R"({"prefix":"abc","target":")" + QByteArray(12, '0') + QByteArray(52, 'F') + "\"}",
         u"LRCLIB 의 작업 증명 문제가 너무 어렵습니다."_s},
    };
    for (const Case& c : cases) {
        // Each row gets its own server, and the inner override points the service at it instead of
        // the fixture's fake until the iteration ends.
        FakeHttpServer server;
        server.on("POST", "/api/request-challenge", providertest::reply(200, c.body, "application/json"));
        ScopedService other(u"lrclib"_s, server.baseUrl());
        const LrclibPublisher::Outcome outcome = LrclibPublisher().publish(afterglow());
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
        EXPECT_EQ(outcome.hashesTried, 0u) << c.what;
        EXPECT_EQ(server.requests().size(), 1) << c.what;
    }

    ScopedService closed(u"lrclib"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_EQ(LrclibPublisher().publish(afterglow()).reason, u"LRCLIB 에 연결할 수 없습니다."_s);
}

TEST_F(LrclibPublisherTest, ACancelStopsTheSearchAndNothingIsPublished)
{
    // About 2^39 hashes: far longer than the test waits.
    lrclib.setTarget(FakeLrclib::target(39));
    LrclibPublisher publisher(2);
    std::thread canceller([&publisher] {
        // Waits for the first counted hashes, so that the cancel lands inside the search and not
        // before it. This also makes the count checked below greater than zero.
        while (publisher.progress().hashesTried == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        publisher.cancel();
    });
    // The callback is empty on purpose: progress() has to advance for the waiting thread even when
    // nobody listens.
    const LrclibPublisher::Outcome outcome = publisher.publish(afterglow(), {}, std::chrono::milliseconds(20));
    // Must come before the end of the test, as destroying a thread that is still joinable ends the
    // program.
    canceller.join();
    EXPECT_FALSE(outcome.published);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.reason, u"취소했습니다."_s);
    EXPECT_GT(outcome.hashesTried, 0u);
    EXPECT_TRUE(lrclib.published().isEmpty());
    // An empty publication list alone would also result from a token that was sent and refused.
    // The request list shows that no publish request was made.
    for (const FakeHttpRequest& request : lrclib.server.requests())
        EXPECT_NE(request.path, "/api/publish");
}

} // namespace
