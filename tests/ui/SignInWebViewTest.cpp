/*
 * Runs the separate sign-in helper program through SignInWebView and checks what comes back from
 * it. A local FakeHttpServer serves the pages, load() starts the helper on an address and a
 * rectangle, and a finished page arrives as a loadFinished signal carrying success, address and
 * page source. Signals need running events, so the tests wait through QSignalSpy and QTest instead
 * of reading results straight after load().
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/FakeHttpServer.h"
#include "ui/SignInWebView.h"

using namespace Qt::StringLiterals;

namespace {

const QString helper = QStringLiteral(YOLVI_BINARY_DIR "/src/yolvi-signin");

// The real helper program with its browser engine, against a local page.
TEST(SignInWebViewTest, HelperReportsEachFinishedLoadWithAddressAndBody)
{
    FakeHttpServer server;
    server.on("GET", "/oauth/authorize",
              {200,
               "<html><body><div id=\"oauth_pin\"><code>8152</code></div></body></html>",
               "text/html",
               {},
               0,
               false,
               false});
    SignInWebView view(helper);
    // Both spies exist before load(), so no report can go unrecorded.
    QSignalSpy loads(&view, &SignInWebView::loadFinished);
    QSignalSpy closed(&view, &SignInWebView::closed);

    const QString address = server.baseUrl() + u"/oauth/authorize?oauth_token=rt"_s;
    ASSERT_TRUE(view.load(address, QRect(100, 100, 322, 300)));
    ASSERT_TRUE(loads.wait(30000));
    EXPECT_TRUE(loads[0][0].toBool());
    EXPECT_EQ(loads[0][1].toString(), address);
    EXPECT_TRUE(loads[0][2].toString().contains(u"<div id=\"oauth_pin\"><code>8152</code></div>"_s));

    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].header("User-Agent"),
              "Mozilla/5.0 (iPhone; U; CPU iPhone OS 4_3_3 like Mac OS X; en-us) AppleWebKit/533.17.9 "
              "(KHTML, like Gecko) Version/5.0.2 Mobile/8J2 Safari/6533.18.5");

    view.close();
    // Events keep running during this wait, so a closed signal sent while the helper ends would
    // still be counted by the spy.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isRunning(); }, 10000)) << "the helper ends after close";
    EXPECT_EQ(closed.count(), 0) << "a close asked for by yolvi is not reported as the user's";
}

// A page that changes its address and its text right after it has loaded: each report gives the
// address and the text of one and the same moment, never the address before with the text after.
TEST(SignInWebViewTest, AddressAndBodyOfAReportBelongTogether)
{
    FakeHttpServer server;
    server.on("GET", "/before",
              {200,
               "<html><body><p>before-page</p><script>"
               "window.addEventListener('load', () => setTimeout(() => {"
               " history.replaceState(null, '', '/after#access_token=x');"
               " document.body.innerHTML = '<p>' + 'after' + '-page</p>'; }, 0));"
               "</script></body></html>",
               "text/html",
               {},
               0,
               false,
               false});
    SignInWebView view(helper);
    QSignalSpy loads(&view, &SignInWebView::loadFinished);
    ASSERT_TRUE(view.load(server.baseUrl() + u"/before"_s, QRect(100, 100, 322, 300)));
    ASSERT_TRUE(loads.wait(30000));
    // The script changes the page after its load event, so another report may follow the first;
    // this gives it time to arrive.
    QTest::qWait(500);
    for (const QList<QVariant>& load : loads) {
        const QString url = load[1].toString();
        const QString html = load[2].toString();
        // Two pairings pass: /before without after-page (false == false) and /after with it (true
        // == true). The script spells the word as 'after' + '-page', so its own source inside the
        // body does not match by accident.
        EXPECT_EQ(url.contains(u"/after"_s), html.contains(u"after-page"_s))
            << url.toStdString() << " with " << html.toStdString();
    }
    view.close();
}

TEST(SignInWebViewTest, MissingHelperIsAFailureNotAHang)
{
    SignInWebView view(u"/nonexistent/yolvi-signin"_s);
    EXPECT_FALSE(view.load(u"http://127.0.0.1:9/"_s, QRect(0, 0, 10, 10)));
    EXPECT_FALSE(view.isRunning());
}

} // namespace
