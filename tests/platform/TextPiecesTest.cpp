/*
 * Checks two ways of cutting text at markers: piece() takes the k-th part between markers, and
 * between() takes what lies between two of them. Both tell an empty part, which is a result, from
 * a missing one, which is no value.
 */
#include <gtest/gtest.h>

#include "platform/TextPieces.h"

using namespace Qt::StringLiterals;

TEST(TextPiecesTest, PiecesAtEveryMarker)
{
    struct Case {
        QString text, marker;
        int k;
        std::optional<QString> piece;
    };
    // Pieces count from 0, so "a,b,c" has pieces 0 to 2 and none at 3. A text without the marker,
    // or with an empty marker, is one single piece.
    const Case cases[] = {
        {u"a,b,c"_s, u","_s, 0, u"a"_s},       {u"a,b,c"_s, u","_s, 2, u"c"_s},
        {u"a,b,c"_s, u","_s, 3, std::nullopt}, {u"a,,c"_s, u","_s, 1, u""_s},
        {u",a"_s, u","_s, 0, u""_s},           {u"abc"_s, u","_s, 0, u"abc"_s},
        {u"abc"_s, u","_s, 1, std::nullopt},   {u"a<>b<>c"_s, u"<>"_s, 1, u"b"_s},
        {u"abc"_s, QString(), 0, u"abc"_s},    {u"abc"_s, QString(), 1, std::nullopt},
        {u"a,b"_s, u","_s, -1, std::nullopt},  {QString(), u","_s, 0, u""_s},
    };
    for (const Case& c : cases) {
        const std::string label = (c.text + u'|' + c.marker + u'|' + QString::number(c.k)).toStdString();
        EXPECT_EQ(TextPieces::piece(c.text, c.marker, c.k), c.piece) << label;
        // The view overload must agree with the other one; its result is copied to a QString for
        // the comparison.
        const std::optional<QStringView> view = TextPieces::piece(QStringView(c.text), QStringView(c.marker), c.k);
        EXPECT_EQ(view ? std::optional<QString>(view->toString()) : std::nullopt, c.piece) << label;
    }
    // A missing text gives a missing piece, so calls can be chained without a check between them.
    EXPECT_EQ(TextPieces::piece(std::optional<QString>(), u","_s, 0), std::nullopt);
}

TEST(TextPiecesTest, BetweenTwoMarkers)
{
    EXPECT_EQ(TextPieces::between(u"x<code>42</code>y"_s, u"<code>"_s, u"</code>"_s), u"42"_s);
    // Without the end marker the rest of the text is taken, but without the start marker there is
    // no result.
    EXPECT_EQ(TextPieces::between(u"x<code>42"_s, u"<code>"_s, u"</code>"_s), u"42"_s);
    EXPECT_EQ(TextPieces::between(u"x<code></code>"_s, u"<code>"_s, u"</code>"_s), u""_s);
    EXPECT_EQ(TextPieces::between(u"x42</code>"_s, u"<code>"_s, u"</code>"_s), std::nullopt);
}
