/*
 * Checks the loopback server that the HTTP tests rely on, by talking to it through the real
 * client. Answers are registered by method and path, requests are sent with Http, and the server's
 * own record is then compared with what was sent. The tests also cover parallel clients,
 * destruction while an answer is pending, and ScopedService, which redirects a service setting to
 * the server for the length of a scope.
 */
#include "support/FakeHttpServer.h"

#include "platform/Http.h"
#include "platform/Settings.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

TEST(FakeHttpServer, AnswersByMethodAndPathAndRecordsRequests)
{
    FakeHttpServer server;
    EXPECT_EQ(server.baseUrl(), u"http://127.0.0.1:%1"_s.arg(server.port()));
    FakeHttpAnswer page;
    page.body = "<html>page</html>";
    page.headers = {{"X-Answer", "yes"}};
    server.on("GET", "/page", page);
    server.onRequest("POST", "/echo", [](const FakeHttpRequest& request) {
        FakeHttpAnswer echo;
        echo.status = 201;
        // The client sends this header as X-Tag, so the echoed t1 also shows that the lookup
        // ignores case.
        echo.body = request.body + '|' + request.header("x-tag");
        return echo;
    });

    const QByteArray base = server.baseUrl().toUtf8();
    EXPECT_EQ(Http::get(base + "/page?ignored=1").body, "<html>page</html>");
    HttpRequest post;
    post.method = "POST";
    post.url = base + "/echo";
    post.body = "hello";
    post.headers = {{"X-Tag", "t1"}};
    const HttpResponse echoed = Http::send(post);
    EXPECT_EQ(echoed.status, 201);
    EXPECT_EQ(echoed.body, "hello|t1");
    EXPECT_EQ(Http::get(base + "/page", 5000).status, 200);
    EXPECT_EQ(Http::get(base + "/echo").status, 404); // wrong method

    const QList<FakeHttpRequest> requests = server.requests();
    // Four requests were sent, and the one answered with 404 is recorded like the others.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].rawTarget, "/page?ignored=1");
    EXPECT_EQ(requests[0].query, "ignored=1");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].header("X-TAG"), "t1");
    EXPECT_EQ(requests[1].header("absent"), QByteArray());
    server.clearRequests();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(FakeHttpServer, ServesConcurrentClients)
{
    FakeHttpServer server;
    FakeHttpAnswer slow;
    slow.body = "ok";
    // The delay keeps the eight requests overlapping, so they are open at the server together.
    slow.delayMs = 200;
    server.on("GET", "/slow", slow);
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&] {
            if (Http::get(server.baseUrl().toUtf8() + "/slow").body == "ok")
                ++answered;
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered, 8);
    EXPECT_EQ(server.requests().size(), 8);
}

TEST(FakeHttpServer, StopsWhileAnAnswerIsStillDelayed)
{
    std::thread client;
    QElapsedTimer timer;
    {
        FakeHttpServer server;
        FakeHttpAnswer never;
        never.delayMs = 600000;
        server.on("GET", "/never", never);
        // The URL is captured by value because the server is destroyed before this thread is
        // joined. The 120 s time-out lies beyond the 60 s bound below, so the client giving up
        // cannot make the test pass.
        client = std::thread([url = server.baseUrl().toUtf8() + "/never"] { Http::get(url, 120000); });
        // Polls for at most 5 s (500 times 10 ms) until the request has arrived; only then does
        // the destructor meet a pending answer.
        for (int i = 0; i < 500 && server.requests().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.requests().size(), 1);
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 60000);
    client.join();
}

TEST(ScopedService, PointsAServiceAtTheServerAndRestoresIt)
{
    FakeHttpServer server;
    Settings::setValue(u"services/gom"_s, u"http://127.0.0.1:1"_s);
    {
        ScopedService scoped(u"gom"_s, server.baseUrl());
        EXPECT_EQ(Settings::service(u"gom"_s), server.baseUrl());
    }
    EXPECT_EQ(Settings::service(u"gom"_s), u"http://127.0.0.1:1"_s);
    Settings::remove(u"services/gom"_s);
    {
        // No value is stored at this point, so restoring has to remove the key again rather than
        // leave an empty one.
        ScopedService scoped(u"gom"_s, server.baseUrl());
    }
    EXPECT_FALSE(Settings::contains(u"services/gom"_s));
    EXPECT_EQ(Settings::service(u"gom"_s), u"http://newlyrics.gomtv.com"_s);
}
