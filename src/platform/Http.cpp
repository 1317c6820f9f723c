#include "platform/Http.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

#include "platform/CurlLibrary.h"
#include "platform/WorkQueue.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

void Http::initialize()
{
    CurlLibrary::instance();
}

namespace {

thread_local QDeadlineTimer threadDeadline(QDeadlineTimer::Forever);

struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    bool stopped = false;
    QDeadlineTimer deadline;
};

// libcurl calls this often while a transfer runs, and at least once a second while it waits.
int checkProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (WorkQueue::isCancelled() || transfer->deadline.hasExpired()) {
        transfer->stopped = true;
        return 1; // anything but 0 aborts the transfer
    }
    return 0;
}

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + static_cast<qint64>(bytes) > Http::maxBodyBytes) {
        transfer->tooLarge = true;
        return 0; // anything but `bytes` aborts the transfer
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Used only once the library is open.
struct EasyCleanup {
    void operator()(CURL* curl) const { CurlLibrary::instance()->easyCleanup(curl); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { CurlLibrary::instance()->slistFreeAll(list); }
};

bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

// A header value must not carry line breaks: they would start a new header or a new request.
bool isHeaderValue(const QByteArray& value)
{
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    }
    return true;
}

HttpResponse failure(const QString& error)
{
    HttpResponse response;
    response.error = error;
    return response;
}

// Scheme, host and port alike (letter case and an explicit default port aside).
bool sameOrigin(const QByteArray& from, const QByteArray& to)
{
    const QUrl a(QString::fromUtf8(from));
    const QUrl b(QString::fromUtf8(to));
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); };
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme() == b.scheme()
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

} // namespace

HttpDeadline::HttpDeadline(QDeadlineTimer deadline)
    : previous_(threadDeadline)
{
    if (deadline.deadlineNSecs() < threadDeadline.deadlineNSecs())
        threadDeadline = deadline;
}

HttpDeadline::~HttpDeadline()
{
    threadDeadline = previous_;
}

QDeadlineTimer HttpDeadline::current()
{
    return threadDeadline;
}

namespace {

thread_local int threadFailures = 0;

HttpResponse exchange(const HttpRequest& request);

} // namespace

int Http::failuresOnThisThread()
{
    return threadFailures;
}

HttpResponse Http::send(const HttpRequest& request)
{
    HttpResponse response = exchange(request);
    // A server that errs or turns the request away for now has not answered the question.
    if (!response.ok || response.status >= 500 || response.status == 429)
        ++threadFailures;
    return response;
}

namespace {

HttpResponse exchange(const HttpRequest& request)
{
    const CurlLibrary* const lib = CurlLibrary::instance();
    if (!lib)
        return failure(u"libcurl cannot be loaded"_s);
    if (!isToken(request.method))
        return failure(u"bad method"_s);
    if (request.url.isEmpty() || request.url.contains('\0'))
        return failure(u"bad url"_s);
    // Only whole web addresses: a relative one (a service whose setting was refused gives its
    // path alone) must not be completed by libcurl's guesses.
    const QByteArray scheme = request.url.left(8).toLower();
    if (!scheme.startsWith("http://") && !scheme.startsWith("https://"))
        return failure(u"bad url"_s);
    Transfer transfer;
    transfer.deadline = threadDeadline;
    if (WorkQueue::isCancelled() || transfer.deadline.hasExpired())
        return failure(u"cancelled"_s);

    std::unique_ptr<CURL, EasyCleanup> curl(lib->easyInit());
    if (!curl)
        return failure(u"cannot create a transfer"_s);
    CURL* h = curl.get();

    // libcurl would add "Accept: */*" and, for larger bodies, "Expect: 100-continue";
    // the request carries exactly its own headers, and the program's name unless it names
    // itself otherwise (many sites refuse a request that says nothing of its sender).
    bool hasAccept = false;
    bool hasUserAgent = false;
    for (const auto& [name, value] : request.headers) {
        if (name.compare("Accept", Qt::CaseInsensitive) == 0)
            hasAccept = true;
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0)
            hasUserAgent = true;
    }
    curl_slist* list = nullptr;
    if (!hasAccept)
        list = lib->slistAppend(list, "Accept:");
    list = lib->slistAppend(list, "Expect:");
    std::unique_ptr<curl_slist, ListCleanup> headers(list);
    if (!headers)
        return failure(u"out of memory"_s);
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name) || !isHeaderValue(value))
            return failure(u"bad header"_s);
        // "Name;" is libcurl's way of sending a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        // Appending to a non-empty list keeps its head, so the owner stays valid.
        if (!lib->slistAppend(headers.get(), line.constData()))
            return failure(u"out of memory"_s);
    }

    char errorText[CURL_ERROR_SIZE] = {};
    // The time-out never runs past the deadline (at least 1 ms: 0 would mean none).
    const qint64 left = transfer.deadline.remainingTime();
    long timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : 60000;
    if (left >= 0)
        timeoutMs = std::max<long>(1, std::min<long>(timeoutMs, static_cast<long>(left)));

    lib->easySetopt(h, CURLOPT_ERRORBUFFER, errorText);
    lib->easySetopt(h, CURLOPT_URL, request.url.constData());
    lib->easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Within one origin the redirects are followed here, one hop at a time, so that each target
    // is looked at before anything is sent to it.
    const bool sameOriginOnly = request.redirects == HttpRequest::Redirects::SameOrigin;
    lib->easySetopt(h, CURLOPT_FOLLOWLOCATION, sameOriginOnly ? 0L : 1L);
    lib->easySetopt(h, CURLOPT_MAXREDIRS, static_cast<long>(Http::maxRedirects));
    lib->easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    lib->easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    lib->easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Http::maxBodyBytes));
    lib->easySetopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    lib->easySetopt(h, CURLOPT_WRITEDATA, &transfer);
    lib->easySetopt(h, CURLOPT_HTTPHEADER, headers.get());
    const QByteArray agent = Http::userAgent();
    if (!hasUserAgent)
        lib->easySetopt(h, CURLOPT_USERAGENT, agent.constData());
    lib->easySetopt(h, CURLOPT_NOPROGRESS, 0L);
    lib->easySetopt(h, CURLOPT_XFERINFOFUNCTION, checkProgress);
    lib->easySetopt(h, CURLOPT_XFERINFODATA, &transfer);
    if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedSeconds > 0) {
        lib->easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytesPerSecond));
        lib->easySetopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedSeconds));
    }

    const QByteArray method = request.method.toUpper();
    if (method == "HEAD") {
        lib->easySetopt(h, CURLOPT_NOBODY, 1L);
    } else if (method == "POST" || !request.body.isEmpty()) {
        lib->easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        lib->easySetopt(h, CURLOPT_POSTFIELDS, request.body.constData());
        if (method != "POST")
            lib->easySetopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    } else if (method != "GET") {
        lib->easySetopt(h, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    CURLcode code = lib->easyPerform(h);
    QByteArray current = request.url;
    for (int hops = 0; code == CURLE_OK && sameOriginOnly; ++hops) {
        long status = 0;
        char* location = nullptr;
        lib->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status < 300 || status > 399 || lib->easyGetinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK
            || !location)
            break;
        const QByteArray next(location);
        if (!sameOrigin(current, next)) {
            HttpResponse refused = failure(u"redirect refused"_s);
            refused.status = static_cast<int>(status);
            refused.effectiveUrl = current;
            return refused;
        }
        if (hops == Http::maxRedirects)
            return failure(u"too many redirects"_s);
        // As browsers do: 303 asks for the new address with GET, and so do 301 and 302 after a
        // POST; 307 and 308 repeat the request as it was.
        if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
            lib->easySetopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
            lib->easySetopt(h, CURLOPT_HTTPGET, 1L);
        }
        transfer.body.clear();
        current = next;
        lib->easySetopt(h, CURLOPT_URL, current.constData());
        code = lib->easyPerform(h);
    }

    HttpResponse response;
    char* effective = nullptr;
    if (lib->easyGetinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.effectiveUrl = effective;
    if (code != CURLE_OK) {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            response.error = u"timeout"_s;
            break;
        case CURLE_ABORTED_BY_CALLBACK:
            response.error = u"cancelled"_s;
            break;
        case CURLE_COULDNT_CONNECT:
            response.error = u"refused"_s;
            break;
        case CURLE_FILESIZE_EXCEEDED:
            response.error = u"too large"_s;
            break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            response.error = u"bad url"_s;
            break;
        default:
            if (transfer.tooLarge)
                response.error = u"too large"_s;
            else if (errorText[0])
                response.error = QString::fromUtf8(errorText);
            else
                response.error = QString::fromUtf8(lib->easyStrerror(code));
            break;
        }
        return response;
    }
    long status = 0;
    lib->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.ok = true;
    response.status = static_cast<int>(status);
    response.body = std::move(transfer.body);
    return response;
}

} // namespace

QByteArray Http::userAgent()
{
    return QByteArrayLiteral("Yolvi/" YOLVI_VERSION);
}

HttpResponse Http::get(const QByteArray& url, int timeoutMs)
{
    HttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    return send(request);
}

QString Http::errorText(const QString& error)
{
    static const QHash<QString, const char*> words = {
        {u"timeout"_s, QT_TRANSLATE_NOOP("Http", "시간 초과")},
        {u"cancelled"_s, QT_TRANSLATE_NOOP("Http", "취소됨")},
        {u"refused"_s, QT_TRANSLATE_NOOP("Http", "연결 거부")},
        {u"too large"_s, QT_TRANSLATE_NOOP("Http", "너무 큼")},
        {u"bad url"_s, QT_TRANSLATE_NOOP("Http", "잘못된 주소")},
        {u"bad method"_s, QT_TRANSLATE_NOOP("Http", "잘못된 요청 방식")},
        {u"bad header"_s, QT_TRANSLATE_NOOP("Http", "잘못된 헤더")},
        {u"out of memory"_s, QT_TRANSLATE_NOOP("Http", "메모리 부족")},
        {u"cannot create a transfer"_s, QT_TRANSLATE_NOOP("Http", "전송을 시작할 수 없음")},
        {u"libcurl cannot be loaded"_s, QT_TRANSLATE_NOOP("Http", "libcurl 을 불러올 수 없음")},
        {u"redirect refused"_s, QT_TRANSLATE_NOOP("Http", "다른 곳으로 보내는 응답을 따르지 않음")},
        {u"too many redirects"_s, QT_TRANSLATE_NOOP("Http", "다른 곳으로 보내는 응답이 너무 많음")},
    };
    const char* word = words.value(error);
    return word ? QCoreApplication::translate("Http", word) : error;
}
