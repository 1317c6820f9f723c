/*
 * Builds and takes apart messages that are one JSON object per line. The command and event
 * functions fill an object and line() serialises it; on the receiving side bytes go through
 * LineReader::feed() and each line it returns can go to parse(). A reader keeps unfinished bytes
 * between calls, so each stream needs its own, fed in order of arrival.
 */
#include "platform/SignInProtocol.h"

#include <QJsonDocument>
#include <QList>

using namespace Qt::StringLiterals;

namespace SignInProtocol {
namespace {

QByteArray line(const QJsonObject& object)
{
    // JSON escapes line feeds inside strings and the compact form adds none, so the one appended
    // here can only mean the end of the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

QByteArray loadCommand(const QString& url)
{
    return line({{u"command"_s, u"load"_s}, {u"url"_s, url}});
}

QByteArray placeCommand(const QRect& geometry)
{
    return line({{u"command"_s, u"place"_s},
                 {u"x"_s, geometry.x()},
                 {u"y"_s, geometry.y()},
                 {u"width"_s, geometry.width()},
                 {u"height"_s, geometry.height()}});
}

QByteArray closeCommand()
{
    return line({{u"command"_s, u"close"_s}});
}

QByteArray readyEvent()
{
    return line({{u"event"_s, u"ready"_s}});
}

QByteArray loadedEvent(bool ok, const QString& url, const QString& html)
{
    return line({{u"event"_s, u"loaded"_s}, {u"ok"_s, ok}, {u"url"_s, url}, {u"html"_s, html}});
}

QByteArray closedEvent()
{
    return line({{u"event"_s, u"closed"_s}});
}

std::optional<QJsonObject> parse(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QList<QByteArray> LineReader::feed(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    pending_ += bytes;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = pending_.indexOf('\n', start);
        if (end < 0)
            break;
        // The length is checked here too, because an overlong line that arrives whole within one
        // call never reaches the check below.
        if (!discarding_ && end - start <= maxLineBytes)
            lines.append(pending_.mid(start, end - start));
        // This line feed ended the dropped line, so the next one counts again.
        discarding_ = false;
        start = end + 1;
    }
    pending_.remove(0, start);
    // What is left holds no line feed, so it is the start of a single line.
    if (pending_.size() > maxLineBytes) {
        // The rest of this line is dropped as it arrives.
        pending_.clear();
        discarding_ = true;
    }
    return lines;
}

} // namespace SignInProtocol
