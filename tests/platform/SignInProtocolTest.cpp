/*
 * Checks the messages of the sign-in protocol, JSON objects sent one to a line. Bytes go through a
 * LineReader, which keeps an unfinished line between calls to feed() and returns the lines
 * completed so far, and each line then goes to parse(), which gives nothing for input that is not
 * a JSON object.
 */
#include <QJsonObject>
#include <gtest/gtest.h>

#include "platform/SignInProtocol.h"

using namespace Qt::StringLiterals;

TEST(SignInProtocolTest, MessagesSurviveAnyTextAndSplitReads)
{
    // Holds a quote, a backslash and a line break; an unescaped break would split the message into
    // two lines.
    const QString html = u"<div>\"줄\nbreak\" & \\ </div>"_s;
    const QByteArray wire =
        SignInProtocol::loadedEvent(true, u"https://a.test/p?q=1#f"_s, html) + SignInProtocol::closedEvent();
    SignInProtocol::LineReader reader;
    QList<QByteArray> lines;
    // One byte at a time is the hardest split, cutting even the three UTF-8 bytes of the Hangul
    // letter apart.
    for (char byte : wire)
        lines += reader.feed(QByteArray(1, byte));
    ASSERT_EQ(lines.size(), 2);
    const std::optional<QJsonObject> loaded = SignInProtocol::parse(lines[0]);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->value(u"event"_s).toString(), u"loaded"_s);
    EXPECT_EQ(loaded->value(u"url"_s).toString(), u"https://a.test/p?q=1#f"_s);
    EXPECT_EQ(loaded->value(u"html"_s).toString(), html);
    EXPECT_EQ(SignInProtocol::parse(lines[1])->value(u"event"_s).toString(), u"closed"_s);
}

TEST(SignInProtocolTest, DropsOverlongLinesAndNonObjects)
{
    SignInProtocol::LineReader reader;
    const QByteArray huge(SignInProtocol::maxLineBytes + 10, 'x');
    EXPECT_TRUE(reader.feed(huge).isEmpty());
    // Still the same line, as no line break has come yet, so the reader must remember that it is
    // dropping.
    EXPECT_TRUE(reader.feed("yyy").isEmpty());
    const QList<QByteArray> lines = reader.feed("\n" + SignInProtocol::closeCommand());
    ASSERT_EQ(lines.size(), 1) << "the rest of the overlong line is dropped, the next line kept";
    EXPECT_EQ(SignInProtocol::parse(lines[0])->value(u"command"_s).toString(), u"close"_s);
    // Valid JSON, but an array, so it is refused just like the broken text below.
    EXPECT_FALSE(SignInProtocol::parse("[1,2]"));
    EXPECT_FALSE(SignInProtocol::parse("{broken"));
}
