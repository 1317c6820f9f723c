#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/TextCodec.h"

// A synchronous HTTP exchange on the calling thread over libcurl.
// Nothing throws: every transport failure comes back as an answer with ok == false.
struct HttpRequest {
    // How a redirect of the answer is followed.
    enum class Redirects {
        // To any http or https address, up to Http::maxRedirects hops.
        Follow,
        // Only within the request's origin (scheme, host and port), up to Http::maxRedirects
        // hops: for a request that carries a credential in a header, its body or its address, so
        // that no redirect hands it to another site or takes it from https to plain http. A
        // redirect elsewhere ends the request with the error "redirect refused".
        SameOrigin,
    };

    QByteArray method = "GET";
    // The address exactly as it goes on the wire (see PercentEncoding::encodeUrl for building one from text).
    QByteArray url;
    // Sent in this order, after the ones libcurl adds itself.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 20000;
    // A transfer slower than this many bytes a second for this many seconds is given up: a
    // server that drips its answer would otherwise hold the request for its whole time-out.
    int lowSpeedBytesPerSecond = 100;
    int lowSpeedSeconds = 8;
    Redirects redirects = Redirects::Follow;
};

struct HttpResponse {
    // True when an answer arrived, whatever its status: a 404 or 500 page is still an answer.
    bool ok = false;
    int status = 0;
    QByteArray body;
    // The final address after redirects.
    QByteArray effectiveUrl;
    // Why ok is false: "timeout", "refused", "too large", "bad url", "cancelled" (the worker's
    // cancel flag, or the deadline of the work reached), "redirect refused" (status then holds
    // the redirect's code), "too many redirects", or libcurl's own text.
    QString error;
};

// The deadline of the work in progress on the calling thread, for as long as the object lives:
// every transfer on the thread ends by then (its time-out is cut to the time left, and a transfer
// still running at the deadline is stopped), and a transfer asked for after it is not started.
// Deadlines nest; the earlier one holds. A task run on another thread takes the deadline along
// by making its own HttpDeadline from current().
class HttpDeadline {
public:
    explicit HttpDeadline(QDeadlineTimer deadline);
    ~HttpDeadline();
    Q_DISABLE_COPY_MOVE(HttpDeadline)

    // The calling thread's deadline; forever when none is set.
    static QDeadlineTimer current();

private:
    QDeadlineTimer previous_;
};

// A transfer also stops, within about a second, once the calling thread's cancel flag
// (WorkQueue::isCancelled) is set.
namespace Http {

// Largest answer body accepted; a longer one is an error.
inline constexpr qint64 maxBodyBytes = 16 * 1024 * 1024;
inline constexpr int maxRedirects = 5;

// "Yolvi/<version>": sent as the User-Agent of every request whose own headers name none.
QByteArray userAgent();

// Opens and sets up the transfer library (and the TLS library under it) once; send() does it
// itself at the first request. yolvi-cli and the tests call it on their main thread before any
// worker starts; the desktop program leaves it to its first request (the network test, on a
// worker that is joined at quit), so that its window does not wait for the library to load.
void initialize();

HttpResponse send(const HttpRequest& request);
// How many requests of the calling thread got no answer (ok false), a server error (5xx) or
// "too many requests" (429) so far: work that asks several services tells "none found" from
// "not asked to the end" by the count before and after.
int failuresOnThisThread();
HttpResponse get(const QByteArray& url, int timeoutMs = 20000);
// HttpResponse::error for a person, in the language in use: this program's own words
// ("timeout", "too many redirects", ...) translated, libcurl's text as it is.
QString errorText(const QString& error);

} // namespace Http
