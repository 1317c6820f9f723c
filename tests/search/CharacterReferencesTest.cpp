#include <gtest/gtest.h>

#include "core/Song.h"

#include "search/CharacterReferences.h"

using namespace Qt::StringLiterals;

namespace {

struct ReferenceCase {
    QString input;
    QString output;
};

TEST(CharacterReferencesTest, DecodesDecimalReferencesOnly)
{
    const ReferenceCase cases[] = {
        {u"Tom &#38; Jerry"_s, u"Tom & Jerry"_s},
        {u"&#44032;"_s, u"\uAC00"_s},
        {u"&#44032;&#45208;&#45796;"_s, u"가나다"_s},
        {u"&#x41;"_s, u"&#x41;"_s},
        {u"&amp;"_s, u"&amp;"_s},
        {u"plain text"_s, u"plain text"_s},
        {QString(), QString()},
        {u"&#65"_s, u"&#65"_s},
        {u"&#;"_s, u"&#;"_s},
        {u"& #65;"_s, u"& #65;"_s},
        {u"&&#65;;"_s, u"&A;"_s},
        {u"&#0065;&#65;"_s, u"AA"_s},
        // A decoded character is never read as part of a new reference.
        {u"&#38;#65;"_s, u"&#65;"_s},
        // Characters that mean something to a replacement template are plain text here.
        {u"&#36;1 &#92;"_s, u"$1 \\"_s},
        // Beyond one code unit: the whole code point, as a surrogate pair.
        {u"&#128512;"_s, u"\U0001F600"_s},
        {u"&#1114111;"_s, QString::fromUcs4(U"\U0010FFFF", 1)},
        // No character has these numbers: the reference stays.
        {u"&#1114112;"_s, u"&#1114112;"_s},
        {u"&#55357;"_s, u"&#55357;"_s},
        {u"a&#99999999999999999999999999;b&#66;"_s, u"a&#99999999999999999999999999;bB"_s},
    };
    for (const ReferenceCase& c : cases)
        EXPECT_EQ(CharacterReferences::decode(c.input), c.output) << c.input.toStdString();
}

TEST(CharacterReferencesTest, TheArgumentIsLeftUnchanged)
{
    const QString input = u"x&#65;y"_s;
    const QString copy = input;
    EXPECT_EQ(CharacterReferences::decode(input), u"xAy"_s);
    EXPECT_EQ(input, copy);
}

TEST(CharacterReferencesTest, LongInputsComeBackWhole)
{
    // 100 000 references, a run of a million digits, and an opening without an end.
    QString many;
    QString decoded;
    for (int i = 0; i < 100000; ++i) {
        many += u"&#"_s + QString::number(0xAC00 + i % 11172) + u';';
        decoded += QChar(0xAC00 + i % 11172);
    }
    EXPECT_EQ(CharacterReferences::decode(many), decoded);

    const QString digits = u"&#"_s + QString(1000000, u'7') + u";&#66;"_s;
    EXPECT_EQ(CharacterReferences::decode(digits), digits.left(digits.size() - 5) + u'B');

    QString openings;
    for (int i = 0; i < 100000; ++i)
        openings += u"&#1"_s;
    EXPECT_EQ(CharacterReferences::decode(openings), openings);
}

} // namespace
