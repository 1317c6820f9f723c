#include "support/FakeHttpServer.h"

#include "platform/Settings.h"

#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

// A small HTTP/1.1 server on plain sockets. A ready-made server library would hide what the
// tests look at: the headers in the order they arrived, the request line as sent, and the
// faults (closing without an answer, cutting a body short). Every connection gets one
// answer and is closed ("Connection: close").

namespace {

constexpr int pollStepMs = 20;
constexpr int idleLimitMs = 15000;
constexpr qsizetype maxHeadBytes = 1024 * 1024;
constexpr qsizetype maxBodyBytes = 64 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray percentDecode(const QByteArray& text)
{
    return QByteArray::fromPercentEncoding(text);
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray FakeHttpRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

struct FakeHttpServer::Private {
    using Handler = std::function<FakeHttpAnswer(const FakeHttpRequest&)>;

    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex;
    QMap<QPair<QByteArray, QByteArray>, FakeHttpAnswer> answers;
    QMap<QPair<QByteArray, QByteArray>, Handler> handlers;
    QList<FakeHttpRequest> requests;

    std::mutex connectionsMutex;
    std::list<Connection> connections;

    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, FakeHttpRequest& request);
    FakeHttpAnswer answerFor(const FakeHttpRequest& request);
    bool waitReadable(int fd);
    bool sendAll(int fd, const QByteArray& data);
    bool sleepUnlessStopping(int ms);
    void reapFinished();
};

bool FakeHttpServer::Private::waitReadable(int fd)
{
    for (int waited = 0; waited < idleLimitMs && !stopping; waited += pollStepMs) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, pollStepMs);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

bool FakeHttpServer::Private::sendAll(int fd, const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool FakeHttpServer::Private::sleepUnlessStopping(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (stopping)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pollStepMs, ms)));
    }
    return !stopping;
}

bool FakeHttpServer::Private::readRequest(int fd, FakeHttpRequest& request)
{
    QByteArray buffer;
    char chunk[16384];
    auto readMore = [&]() {
        if (!waitReadable(fd))
            return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        return true;
    };

    qsizetype headEnd = -1;
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (buffer.size() > maxHeadBytes || !readMore())
            return false;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3)
        return false;
    request.method = requestLine[0];
    request.rawTarget = requestLine[1];
    const qsizetype question = request.rawTarget.indexOf('?');
    request.path = percentDecode(question < 0 ? request.rawTarget : request.rawTarget.left(question));
    request.query = question < 0 ? QByteArray() : request.rawTarget.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    buffer.remove(0, headEnd + 4);

    if (request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");

    if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            qsizetype lineEnd;
            while ((lineEnd = buffer.indexOf("\r\n")) < 0) {
                if (!readMore())
                    return false;
            }
            bool okSize = false;
            const qsizetype size = buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&okSize, 16);
            if (!okSize || size < 0 || body.size() + size > maxBodyBytes)
                return false;
            buffer.remove(0, lineEnd + 2);
            while (buffer.size() < size + 2) {
                if (!readMore())
                    return false;
            }
            body.append(buffer.left(size));
            buffer.remove(0, size + 2);
            if (size == 0)
                break;
        }
        request.body = body;
        return true;
    }

    const QByteArray lengthText = request.header("Content-Length");
    if (!lengthText.isEmpty()) {
        bool okLength = false;
        const qsizetype length = lengthText.toLongLong(&okLength);
        if (!okLength || length < 0 || length > maxBodyBytes)
            return false;
        while (buffer.size() < length) {
            if (!readMore())
                return false;
        }
        request.body = buffer.left(length);
    }
    return true;
}

FakeHttpAnswer FakeHttpServer::Private::answerFor(const FakeHttpRequest& request)
{
    // A route matches the decoded path or the path as sent; HEAD falls back to GET.
    const QByteArray rawPath = request.rawTarget.left(
        request.rawTarget.indexOf('?') < 0 ? request.rawTarget.size() : request.rawTarget.indexOf('?'));
    QList<QPair<QByteArray, QByteArray>> keys = {{request.method, request.path}, {request.method, rawPath}};
    if (request.method == "HEAD")
        keys += {{"GET", request.path}, {"GET", rawPath}};

    Handler handler;
    std::optional<FakeHttpAnswer> answer;
    {
        std::lock_guard lock(mutex);
        for (const auto& key : keys) {
            if (handlers.contains(key)) {
                handler = handlers.value(key);
                break;
            }
        }
        if (!handler) {
            for (const auto& key : keys) {
                if (answers.contains(key)) {
                    answer = answers.value(key);
                    break;
                }
            }
        }
    }
    if (handler)
        return handler(request);
    if (answer)
        return *answer;
    FakeHttpAnswer notFound;
    notFound.status = 404;
    notFound.contentType.clear();
    return notFound;
}

void FakeHttpServer::Private::serve(int fd)
{
    FakeHttpRequest request;
    if (!readRequest(fd, request)) {
        ::close(fd);
        return;
    }
    {
        std::lock_guard lock(mutex);
        requests.append(request);
    }
    const FakeHttpAnswer answer = answerFor(request);
    if (answer.delayMs > 0 && !sleepUnlessStopping(answer.delayMs)) {
        ::close(fd);
        return;
    }
    if (answer.hangUp) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return;
    }

    const bool chunked = answer.headers.contains({"Transfer-Encoding", "chunked"});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty() && !hasHeader(answer.headers, "Content-Type"))
        head += "Content-Type: " + answer.contentType + "\r\n";
    if (!chunked && !hasHeader(answer.headers, "Content-Length")) {
        // A cut answer promises more than it sends.
        const qsizetype promised =
            answer.resetMidBody ? std::max<qsizetype>(answer.body.size(), 1024) * 2 : answer.body.size();
        head += "Content-Length: " + QByteArray::number(promised) + "\r\n";
    }
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";

    bool sent = sendAll(fd, head);
    if (sent && answer.resetMidBody) {
        sendAll(fd, answer.body.left(answer.body.size() / 2));
        // Closing with a zero linger time sends a reset instead of an orderly end.
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        return;
    }
    if (sent && request.method != "HEAD") {
        if (chunked) {
            constexpr qsizetype piece = 64 * 1024;
            for (qsizetype at = 0; sent && at < answer.body.size(); at += piece) {
                const QByteArray part = answer.body.mid(at, piece);
                sent = sendAll(fd, QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
            }
            if (sent)
                sendAll(fd, "0\r\n\r\n");
        } else if (answer.dripMs > 0) {
            for (qsizetype at = 0; sent && at < answer.body.size(); ++at)
                sent = sleepUnlessStopping(answer.dripMs) && sendAll(fd, answer.body.mid(at, 1));
        } else {
            sendAll(fd, answer.body);
        }
    }
    // Half-close and wait for the client to close, so that no unread byte turns the close into
    // a reset that could destroy the answer before the client has read it.
    ::shutdown(fd, SHUT_WR);
    char drain[4096];
    for (int waited = 0; waited < 2000 && !stopping; waited += pollStepMs) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, pollStepMs);
        if (ready > 0 && ::recv(fd, drain, sizeof drain, 0) <= 0)
            break;
    }
    ::close(fd);
}

void FakeHttpServer::Private::reapFinished()
{
    std::lock_guard lock(connectionsMutex);
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->done) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void FakeHttpServer::Private::acceptLoop()
{
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, pollStepMs);
        reapFinished();
        if (ready <= 0)
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(connectionsMutex);
        Connection& connection = connections.emplace_back();
        connection.thread = std::thread([this, fd, &connection] {
            serve(fd);
            connection.done = true;
        });
    }
}

FakeHttpServer::FakeHttpServer()
    : d(std::make_unique<Private>())
{
    // Listening before the thread starts means the server accepts connections as soon as the
    // constructor returns: the kernel queues them until the loop picks them up.
    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (d->listenFd < 0 || ::bind(d->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(d->listenFd, 128) != 0
        || ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1");
    }
    d->port = ntohs(address.sin_port);
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    d->stopping = true;
    d->acceptThread.join();
    ::close(d->listenFd);
    std::lock_guard lock(d->connectionsMutex);
    for (Private::Connection& connection : d->connections)
        connection.thread.join();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

int FakeHttpServer::port() const
{
    return d->port;
}

void FakeHttpServer::on(const QByteArray& method, const QByteArray& path, FakeHttpAnswer answer)
{
    std::lock_guard lock(d->mutex);
    d->answers.insert({method, path}, std::move(answer));
}

void FakeHttpServer::onRequest(const QByteArray& method, const QByteArray& path,
                               std::function<FakeHttpAnswer(const FakeHttpRequest&)> handler)
{
    std::lock_guard lock(d->mutex);
    d->handlers.insert({method, path}, std::move(handler));
}

QList<FakeHttpRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void FakeHttpServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

int closedPort()
{
    // A socket bound to the port but never listening: a connection there is refused, and no
    // other test process can take the port for a server of its own while this one runs (a port
    // freed again at once could be handed to a parallel test's server, which would then answer).
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

ScopedService::ScopedService(const QString& key, const QString& baseUrl)
    : key_(QStringLiteral("services/") + key)
    , previous_(Settings::value(key_))
    , had_(Settings::contains(key_))
{
    Settings::setValue(key_, baseUrl);
}

ScopedService::~ScopedService()
{
    if (had_)
        Settings::setValue(key_, previous_);
    else
        Settings::remove(key_);
}

FakeHttpAnswer jsonAnswer(const QByteArray& body, int status)
{
    FakeHttpAnswer answer;
    answer.status = status;
    answer.contentType = "application/json; charset=utf-8";
    answer.body = body;
    return answer;
}

FakeHttpAnswer jsonAnswer(const QJsonObject& object, int status)
{
    return jsonAnswer(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}
