#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <optional>

// The line protocol between `yolvi` and its sign-in helper `yolvi-signin`, which holds the web
// view in a process of its own so that `yolvi` never loads a browser engine. Each message is one
// line of compact JSON (so addresses and page text need no escaping of their own), in UTF-8.
//
// yolvi -> helper (standard input):
//   {"command":"load","url":U}                      load an address in the web view
//   {"command":"place","x":X,"y":Y,"width":W,"height":H}   the window's place on the screen
//   {"command":"close"}                             close the window and exit
// helper -> yolvi (standard output):
//   {"event":"ready"}                               the helper listens
//   {"event":"loaded","ok":B,"url":U,"html":H}      a load finished: the main frame's address and
//                                                   the HTML inside the document's body
//   {"event":"closed"}                              the user closed the window
// A line longer than maxLineBytes, or one that is not such an object, is dropped.
namespace SignInProtocol {

// Sign-in pages are small; this bounds what one side buffers for the other.
constexpr qsizetype maxLineBytes = 16 * 1024 * 1024;

QByteArray loadCommand(const QString& url);
QByteArray placeCommand(const QRect& geometry);
QByteArray closeCommand();

QByteArray readyEvent();
QByteArray loadedEvent(bool ok, const QString& url, const QString& html);
QByteArray closedEvent();

// One message without its line feed; none when it is not a JSON object.
std::optional<QJsonObject> parse(const QByteArray& line);

// Splits complete lines off the front of a buffer that grows as bytes arrive; a line over the
// bound is discarded up to its line feed.
class LineReader {
public:
    // Appends bytes and returns the complete lines they finish, without their line feeds.
    QList<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray pending_;
    bool discarding_ = false;
};

} // namespace SignInProtocol
