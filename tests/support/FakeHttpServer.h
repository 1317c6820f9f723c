#pragma once

// A local web server on 127.0.0.1 (a free port) for tests: it serves canned answers by method
// and path and records every request it receives. Runs on its own thread; safe to use from the
// test thread while the code under test talks to it.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct FakeHttpRequest {
    QByteArray method;
    QByteArray path; // without the query
    QByteArray rawTarget; // path and query exactly as received on the request line
    QByteArray query; // the raw query text after "?" (still percent-encoded)
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

struct FakeHttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Faults: wait this long before answering; close the connection without an answer;
    // send the headers and part of the body, then reset; send the body a byte at a time, this
    // long apart.
    int delayMs = 0;
    int dripMs = 0;
    bool hangUp = false;
    bool resetMidBody = false;
};

// An answer of JSON ("application/json; charset=utf-8"): the body as it is, or the object in
// compact form.
FakeHttpAnswer jsonAnswer(const QByteArray& body, int status = 200);
FakeHttpAnswer jsonAnswer(const QJsonObject& object, int status = 200);

class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    int port() const;

    // Answers every request of this method and path (query ignored) with the answer.
    void on(const QByteArray& method, const QByteArray& path, FakeHttpAnswer answer);
    // Answers by a function of the request (takes precedence over on() for the same path).
    void onRequest(const QByteArray& method, const QByteArray& path,
                   std::function<FakeHttpAnswer(const FakeHttpRequest&)> handler);
    // Unmatched requests get 404 with an empty body.

    QList<FakeHttpRequest> requests() const;
    void clearRequests();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A port on 127.0.0.1 where nothing listens, the same one for the life of the process: a
// connection there is refused, and no server of any test process gets it meanwhile.
int closedPort();

// Points the service setting key (group "services") at the server for the life of the object,
// restoring the previous value afterwards.
class ScopedService {
public:
    ScopedService(const QString& key, const QString& baseUrl);
    ~ScopedService();

private:
    QString key_;
    QVariant previous_;
    bool had_;
};
