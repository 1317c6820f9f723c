/*
 * Exercises the HTTP client against a live loopback server: what goes out, what comes back, and
 * when a transfer is refused or cut short. Tests register answers on the fixture's server, send
 * through Http::get or Http::send, and compare the response with the requests the server recorded.
 * A response with ok set means that an answer arrived in full, whatever its status; otherwise
 * error holds a short fixed text such as "timeout", or libcurl's own message. Where nothing may be
 * sent, the server's record has to stay empty, since an error alone would not prove it.
 */
#include "platform/Http.h"
#include "platform/PercentEncoding.h"

#include "platform/WorkQueue.h"
#include "support/FakeHttpServer.h"
#include "support/ScopedLanguage.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// GoogleTest builds a new fixture for each test, so routes and recorded requests never carry over
// from one test to the next.
class HttpTest : public ::testing::Test {
protected:
    QByteArray url(const QByteArray& path) const { return server.baseUrl().toUtf8() + path; }

    FakeHttpAnswer answer(int status, const QByteArray& body) const
    {
        FakeHttpAnswer a;
        a.status = status;
        a.body = body;
        return a;
    }

    FakeHttpServer server;
};

// Lower-cases the names but keeps their order and any duplicates, so callers can check both the
// position of a header and how often it was sent.
QList<QByteArray> headerNames(const FakeHttpRequest& request)
{
    QList<QByteArray> names;
    for (const auto& header : request.headers)
        names.append(header.first.toLower());
    return names;
}

} // namespace

TEST_F(HttpTest, SendsEachMethodWithItsBody)
{
    struct Case {
        QByteArray method;
        QByteArray body;
    };
    const Case cases[] = {
        {"GET", ""}, {"POST", "a=1&b=%EA%B0%80"}, {"POST", ""}, {"PUT", "<xml/>"}, {"DELETE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString());
        // Without this the record would grow with each case, and the size check below would fail
        // from the second one on.
        server.clearRequests();
        // The answer names its method, so a request sent with the wrong one cannot pass by its
        // body.
        server.on(c.method, "/m", answer(200, "answer to " + c.method));
        HttpRequest request;
        request.method = c.method;
        request.url = url("/m?x=1");
        request.body = c.body;
        const HttpResponse response = Http::send(request);
        ASSERT_TRUE(response.ok) << response.error.toStdString();
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "answer to " + c.method);
        const QList<FakeHttpRequest> received = server.requests();
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(received[0].method, c.method);
        EXPECT_EQ(received[0].path, "/m");
        EXPECT_EQ(received[0].query, "x=1");
        EXPECT_EQ(received[0].body, c.body);
    }
}

TEST_F(HttpTest, HeadGetsStatusWithoutBody)
{
    // The server answers HEAD from the GET route. The body registered here must not reach the
    // client, yet the transfer has to count as complete without it.
    server.on("GET", "/h", answer(200, "not sent for HEAD"));
    HttpRequest request;
    request.method = "HEAD";
    request.url = url("/h");
    const HttpResponse response = Http::send(request);
    ASSERT_TRUE(response.ok) << response.error.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.isEmpty());
}

TEST_F(HttpTest, SendsOwnHeadersInOrderAndNothingUnasked)
{
    HttpRequest request;
    request.url = url("/h");
    request.method = "POST";
    request.body = QByteArray(200000, 'x'); // large enough that libcurl would ask for 100-continue
    // X-Empty is the delicate one: libcurl takes a header line with nothing after the colon as an
    // order to leave that header out, so an empty value needs a form of its own to be sent.
    request.headers = {{"X-First", "1"},
                       {"charset", "utf-8"},
                       {"Content-Type", "text/xml; charset=utf-8"},
                       {"X-Empty", ""},
                       {"X-Last", "z z"}};
    ASSERT_TRUE(Http::send(request).ok);

    const QList<FakeHttpRequest> received = server.requests();
    ASSERT_EQ(received.size(), 1);
    const FakeHttpRequest& r = received[0];
    const QList<QByteArray> names = headerNames(r);
    EXPECT_FALSE(names.contains("expect"));
    EXPECT_FALSE(names.contains("accept"));
    // Headers such as Host and Content-Length are on the wire too, so only the request's own are
    // picked out before the order is compared.
    QList<QByteArray> own;
    for (const QByteArray& name : names) {
        if (name.startsWith("x-") || name == "charset" || name == "content-type")
            own.append(name);
    }
    EXPECT_EQ(own, (QList<QByteArray>{"x-first", "charset", "content-type", "x-empty", "x-last"}));
    EXPECT_EQ(r.header("charset"), "utf-8");
    EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(r.header("X-Last"), "z z");
    EXPECT_EQ(r.body.size(), 200000);

    server.clearRequests();
    request.headers = {{"Accept", "text/html"}};
    ASSERT_TRUE(Http::send(request).ok);
    EXPECT_EQ(server.requests().value(0).header("accept"), "text/html");
    // A count of one shows that the caller's Accept is not joined by a default one.
    EXPECT_EQ(headerNames(server.requests().value(0)).count("accept"), 1);
}

TEST_F(HttpTest, NamesTheProgramUnlessTheRequestNamesItself)
{
    ASSERT_TRUE(Http::userAgent().startsWith("Yolvi/"));
    EXPECT_GT(Http::userAgent().size(), 6); // the version follows
    ASSERT_TRUE(Http::get(url("/h")).ok);
    HttpRequest own;
    own.url = url("/h");
    // The name is in lower case on purpose: the client has to recognise it as User-Agent whatever
    // its case, or two such headers would go out.
    own.headers = {{"X-First", "1"}, {"user-agent", "Other/2"}};
    ASSERT_TRUE(Http::send(own).ok);

    const QList<FakeHttpRequest> received = server.requests();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].header("User-Agent"), Http::userAgent());
    EXPECT_EQ(headerNames(received[0]).count("user-agent"), 1);
    EXPECT_EQ(received[1].header("User-Agent"), "Other/2");
    EXPECT_EQ(headerNames(received[1]).count("user-agent"), 1);
    // The request's own headers come after what the layer adds, in their order.
    const QList<QByteArray> names = headerNames(received[1]);
    EXPECT_LT(names.indexOf("x-first"), names.indexOf("user-agent"));
}

TEST_F(HttpTest, RefusesHeadersThatWouldSplitTheRequest)
{
    // Two values carry line breaks that would start a new header or a second request; the other
    // two names are no valid header names, one holding a space and one being empty.
    const QList<QPair<QByteArray, QByteArray>> bad[] = {
        {{"X-A", "1\r\nX-Injected: 2"}},
        {{"X-A", "1\nGET / HTTP/1.1"}},
        {{"X A", "1"}},
        {{"", "1"}},
    };
    for (const auto& headers : bad) {
        HttpRequest request;
        request.url = url("/h");
        request.headers = headers;
        const HttpResponse response = Http::send(request);
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, u"bad header"_s);
    }
    // The refusal comes before anything is sent, so no part of a bad request reaches the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpTest, ErrorStatusesAreStillAnswers)
{
    for (int status : {200, 201, 204, 400, 403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        // HTTP allows no body with a 204, so that case expects an empty one.
        const QByteArray body = status == 204 ? QByteArray() : "page " + QByteArray::number(status);
        server.on("GET", "/s" + QByteArray::number(status), answer(status, body));
        const HttpResponse response = Http::get(url("/s" + QByteArray::number(status)));
        // Here ok speaks of the transfer and not of the status: a 500 that arrives in full is
        // still ok, and callers have to look at status themselves.
        ASSERT_TRUE(response.ok) << response.error.toStdString();
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, body);
        EXPECT_TRUE(response.error.isEmpty());
    }
    const HttpResponse unmatched = Http::get(url("/nothing-here"));
    EXPECT_TRUE(unmatched.ok);
    EXPECT_EQ(unmatched.status, 404);
}

TEST_F(HttpTest, TimesOutOnAServerThatNeverAnswers)
{
    FakeHttpAnswer slow = answer(200, "late");
    slow.delayMs = 60000;
    server.on("GET", "/slow", slow);
    QElapsedTimer timer;
    timer.start();
    const HttpResponse response = Http::get(url("/slow"), 300);
    EXPECT_FALSE(response.ok);
    // The time-out is reported with this fixed text, so that it can be told apart from libcurl's
    // messages.
    EXPECT_EQ(response.error, u"timeout"_s);
    EXPECT_LT(timer.elapsed(), 30000); // far below the server's delay: the time-out ended it
}

TEST_F(HttpTest, ReportsTransportFailures)
{
    // Port 1 style guesses are avoided by asking for a closed port, so the connection is refused
    // at once and the 5 s limit plays no part.
    const HttpResponse refused = Http::get("http://127.0.0.1:" + QByteArray::number(closedPort()) + "/", 5000);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, u"refused"_s);

    FakeHttpAnswer hangUp;
    hangUp.hangUp = true;
    server.on("GET", "/hang", hangUp);
    const HttpResponse hung = Http::get(url("/hang"));
    EXPECT_FALSE(hung.ok);
    // Only a non-empty text is asked for, because the wording of this failure is not fixed here.
    EXPECT_FALSE(hung.error.isEmpty());

    FakeHttpAnswer cut = answer(200, QByteArray(100000, 'c'));
    // The connection breaks after part of the 100000 bytes. What had arrived by then must not be
    // handed out as if it were the answer, hence the empty body below.
    cut.resetMidBody = true;
    server.on("GET", "/cut", cut);
    const HttpResponse reset = Http::get(url("/cut"));
    EXPECT_FALSE(reset.ok);
    EXPECT_FALSE(reset.error.isEmpty());
    EXPECT_TRUE(reset.body.isEmpty());
}

TEST_F(HttpTest, RefusesBodiesAboveTheLimit)
{
    // The limit is inclusive: a body of exactly maxBodyBytes is accepted and one byte more is
    // refused.
    const QByteArray atLimit(Http::maxBodyBytes, 'a');
    const QByteArray aboveLimit(Http::maxBodyBytes + 1, 'b');
    server.on("GET", "/at", answer(200, atLimit));
    server.on("GET", "/above", answer(200, aboveLimit));
    // With no announced length the client cannot refuse from the headers; it has to count the
    // bytes as they come in.
    FakeHttpAnswer chunked = answer(200, aboveLimit);
    chunked.headers = {{"Transfer-Encoding", "chunked"}}; // no length announced
    server.on("GET", "/above-chunked", chunked);

    const HttpResponse ok = Http::get(url("/at"));
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.body.size(), Http::maxBodyBytes);

    for (const QByteArray path : {"/above", "/above-chunked"}) {
        SCOPED_TRACE(path.toStdString());
        const HttpResponse big = Http::get(url(path));
        EXPECT_FALSE(big.ok);
        EXPECT_EQ(big.error, u"too large"_s);
        EXPECT_TRUE(big.body.isEmpty());
    }
}

TEST_F(HttpTest, FollowsHttpRedirectsUpToTheLimit)
{
    // /r0 -> /r1 -> ... -> /r7, which answers.
    for (int i = 0; i < 7; ++i) {
        // Each hop names the next by its full address; the relative form is tried separately
        // further down.
        FakeHttpAnswer hop = answer(302, "");
        hop.headers = {{"Location", url("/r" + QByteArray::number(i + 1))}};
        server.on("GET", "/r" + QByteArray::number(i), hop);
    }
    server.on("GET", "/r7", answer(200, "arrived"));

    // From /r2 to /r7 there are five redirects (2-3, 3-4, 4-5, 5-6, 6-7), which is the most that
    // is followed. Starting one step earlier makes six and fails.
    const HttpResponse five = Http::get(url("/r2"));
    ASSERT_TRUE(five.ok) << five.error.toStdString();
    EXPECT_EQ(five.status, 200);
    EXPECT_EQ(five.body, "arrived");
    EXPECT_EQ(five.effectiveUrl, url("/r7"));

    EXPECT_FALSE(Http::get(url("/r1")).ok); // six hops

    FakeHttpAnswer relative = answer(301, "");
    relative.headers = {{"Location", "/r7"}};
    server.on("GET", "/relative", relative);
    EXPECT_EQ(Http::get(url("/relative")).body, "arrived");
}

// With the SameOrigin policy a redirect is followed only while scheme, host and port stay the
// same, so the Authorization header and the token in the body do not travel to another site. A
// refused redirect is reported as an error, together with the status of the answer that asked for
// it.
TEST_F(HttpTest, ARequestWithACredentialStaysWithinItsOrigin)
{
    // This server shares the host address and differs only in its port, which is enough to make it
    // another origin. It would answer both methods, so a leaked request would show up in its
    // record.
    FakeHttpServer elsewhere;
    elsewhere.on("POST", "/feed", answer(200, "taken"));
    elsewhere.on("GET", "/feed", answer(200, "taken"));
    server.on("POST", "/here", answer(200, "posted here"));
    server.on("GET", "/here", answer(200, "got here"));
    const QByteArray port = QByteArray::number(server.port());
    struct Case {
        const char* name;
        int status;
        QByteArray location;
        bool followed;
        QByteArray body; // of the answer at the end
    };
    const Case cases[] = {
        {"307 within the origin keeps the post", 307, url("/here"), true, "posted here"},
        {"relative 308", 308, "/here", true, "posted here"},
        {"303 within the origin asks with GET", 303, url("/here"), true, "got here"},
        {"upper-case host and explicit port", 307, "HTTP://127.0.0.1:" + port + "/here", true, "posted here"},
        {"another site", 307, elsewhere.baseUrl().toUtf8() + "/feed", false, {}},
        {"another host name of the machine", 307, "http://localhost:" + port + "/here", false, {}},
        {"another scheme", 302, "https://127.0.0.1:" + port + "/here", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpAnswer hop = answer(c.status, "moved");
        hop.headers = {{"Location", c.location}};
        server.on("POST", "/feed", hop);
        // After this the record holds only the current case: two requests if the redirect was
        // followed, one if it was refused.
        server.clearRequests();
        HttpRequest request;
        request.method = "POST";
        request.url = url("/feed");
        request.headers = {{"Authorization", "Bearer secret-token"}};
        request.body = "message=hi&access_token=secret-token";
        request.redirects = HttpRequest::Redirects::SameOrigin;
        const HttpResponse response = Http::send(request);
        EXPECT_EQ(response.ok, c.followed) << response.error.toStdString();
        if (c.followed) {
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body, c.body);
            ASSERT_EQ(server.requests().size(), 2);
            EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer secret-token");
        } else {
            EXPECT_EQ(response.error, u"redirect refused"_s);
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(server.requests().size(), 1);
        }
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // A loop within the origin ends after the limit.
    FakeHttpAnswer loop = answer(307, "");
    loop.headers = {{"Location", url("/feed")}};
    // This replaces the route from the cases above: /feed now redirects to itself, so each hop
    // passes the origin check and only the hop limit can end it.
    server.on("POST", "/feed", loop);
    HttpRequest looping;
    looping.method = "POST";
    looping.url = url("/feed");
    looping.redirects = HttpRequest::Redirects::SameOrigin;
    // The error stays the same fixed text in any language, so code can compare it; errorText makes
    // the wording for people from it.
    const QString looped = Http::send(looping).error;
    EXPECT_EQ(looped, u"too many redirects"_s);
    // Said to a person in the language in use; libcurl's own text stays as it is.
    EXPECT_EQ(Http::errorText(looped), u"다른 곳으로 보내는 응답이 너무 많음"_s);
    {
        ScopedLanguage english(u"en"_s);
        ASSERT_TRUE(english.installed());
        EXPECT_EQ(Http::errorText(looped), u"too many redirects"_s);
    }
    EXPECT_EQ(Http::errorText(u"Could not resolve host: example.invalid"_s),
              u"Could not resolve host: example.invalid"_s);

    // Without the policy a redirect to another site is followed as before.
    FakeHttpAnswer away = answer(302, "");
    away.headers = {{"Location", elsewhere.baseUrl().toUtf8() + "/feed"}};
    server.on("GET", "/away", away);
    EXPECT_EQ(Http::get(url("/away")).body, "taken");
}

TEST_F(HttpTest, RefusesRedirectsAndAddressesOutsideHttp)
{
    // Each target is tried both as a redirect and as the address itself, since the two reach the
    // client by different ways and both have to be limited to HTTP.
    const QByteArray targets[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                  "dict://127.0.0.1/"};
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.toStdString());
        FakeHttpAnswer redirect = answer(302, "moved");
        redirect.headers = {{"Location", target}};
        server.on("GET", "/away", redirect);
        const HttpResponse followed = Http::get(url("/away"));
        EXPECT_FALSE(followed.ok);
        // A password file has a line starting with "root:", so this would catch the local file
        // being read through the redirect.
        EXPECT_FALSE(followed.body.contains("root:"));

        const HttpResponse direct = Http::get(target);
        EXPECT_FALSE(direct.ok);
        EXPECT_EQ(direct.error, u"bad url"_s);
    }
    EXPECT_FALSE(Http::get("").ok);
    EXPECT_FALSE(Http::get("not an address").ok);
    // A path alone (what a refused service setting leaves) is never completed into an address.
    server.clearRequests();
    EXPECT_EQ(Http::get("/alsongwebservice/service1.asmx").error, u"bad url"_s);
    // libcurl would by itself guess http for an address without a scheme. The port is that of the
    // running server, so such a guess would succeed and appear in its record.
    EXPECT_EQ(Http::get("127.0.0.1:" + QByteArray::number(server.port()) + "/x").error, u"bad url"_s);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpTest, TheDeadlineCutsEveryTransferOnItsThread)
{
    FakeHttpAnswer slow = answer(200, "late");
    slow.delayMs = 60000;
    server.on("GET", "/slow", slow);
    QElapsedTimer timer;
    timer.start();
    {
        // Applies to transfers on this thread for as long as the object lives, so Http::get needs
        // no extra argument.
        const HttpDeadline deadline(QDeadlineTimer(400));
        // A later deadline inside does not extend the earlier one.
        const HttpDeadline later(QDeadlineTimer(60000));
        const HttpResponse first = Http::get(url("/slow"), 20000);
        EXPECT_FALSE(first.ok);
        // Past the deadline nothing more is sent.
        const qsizetype asked = server.requests().size();
        const HttpResponse second = Http::get(url("/slow"), 20000);
        EXPECT_EQ(second.error, u"cancelled"_s);
        EXPECT_EQ(server.requests().size(), asked);
    }
    EXPECT_LT(timer.elapsed(), 15000); // far below the 20-s request time-out
    // Both objects are gone by now, the inner one first, and the thread must be back to having no
    // deadline; a leftover one would cut transfers in later work on it.
    EXPECT_TRUE(HttpDeadline::current().isForever());
}

TEST_F(HttpTest, TheCancelFlagStopsARunningTransfer)
{
    FakeHttpAnswer slow = answer(200, "late");
    slow.delayMs = 60000;
    server.on("GET", "/slow", slow);
    // Set by the worker after it has written response. Waiting for it to turn true is what allows
    // this thread to read response afterwards.
    std::atomic<bool> done = false;
    HttpResponse response;
    QElapsedTimer timer;
    timer.start();
    {
        WorkQueue queue;
        queue.enqueue([&] {
            response = Http::get(url("/slow"), 60000);
            done = true;
        });
        // Waits until the server has the request, so that the cancel hits a transfer under way and
        // not a job still waiting in the queue.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 20000));
        // Destroying the queue sets its worker's cancel flag.
    }
    // The test waits for the job itself and does not assume that it has ended once the queue is
    // destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    EXPECT_EQ(response.error, u"cancelled"_s);
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(HttpTest, GivesUpOnAServerThatDrips)
{
    FakeHttpAnswer drip = answer(200, QByteArray(2000, 'd'));
    // 2000 bytes in 200 s is about 10 bytes per second, well below the 100 asked for, so the
    // low-speed rule should end the transfer after roughly one second.
    drip.dripMs = 100;
    server.on("GET", "/drip", drip);
    HttpRequest request;
    request.url = url("/drip");
    // Running into this limit would give the same "timeout" text, so the elapsed time below is
    // what shows that the low-speed rule acted first.
    request.timeoutMs = 60000;
    request.lowSpeedBytesPerSecond = 100;
    request.lowSpeedSeconds = 1;
    QElapsedTimer timer;
    timer.start();
    const HttpResponse response = Http::send(request);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, u"timeout"_s);
    EXPECT_LT(timer.elapsed(), 60000); // the whole answer would take 200 s
}

TEST_F(HttpTest, EncodedUrlArrivesExactlyAsBuilt)
{
    // The input mixes characters that are treated differently: Hangul and the space are escaped,
    // ?, = and & keep their meaning, + stays as it is, and # becomes %23, since a bare one would
    // start a fragment that is never sent.
    const QByteArray encoded = PercentEncoding::encodeUrl(server.baseUrl() + u"/검색 결과?q=가나&x=a+b#c"_s);
    EXPECT_EQ(encoded, url("/%EA%B2%80%EC%83%89%20%EA%B2%B0%EA%B3%BC?q=%EA%B0%80%EB%82%98&x=a+b%23c"));
    ASSERT_TRUE(Http::get(encoded).ok);
    const FakeHttpRequest received = server.requests().value(0);
    EXPECT_EQ(received.rawTarget, "/%EA%B2%80%EC%83%89%20%EA%B2%B0%EA%B3%BC?q=%EA%B0%80%EB%82%98&x=a+b%23c");
    // The server decodes the path but keeps the query as it came, so the two are compared in
    // different forms.
    EXPECT_EQ(received.path, "/검색 결과");
    EXPECT_EQ(received.query, "q=%EA%B0%80%EB%82%98&x=a+b%23c");
}
