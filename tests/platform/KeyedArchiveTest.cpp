/*
 * Checks that a text can be read back from a keyed archive by its key, and that damaged or foreign
 * input yields no value. The archives come from the support helpers in XML and binary form. The
 * refusal cases are made by editing the bytes of one good XML archive, so each differs from it in
 * a single point.
 */
#include <gtest/gtest.h>

#include "platform/KeyedArchive.h"
#include "support/KeyedArchives.h"

using namespace Qt::StringLiterals;

TEST(KeyedArchiveTest, ReadsTheTextUnderTheKeyInEveryForm)
{
    const QString key = u"secret&key"_s;
    const QString text = u"tokensecret&1234-token 가"_s;
    for (const QByteArray& archive :
         {KeyedArchives::xml(key, text), KeyedArchives::xml(key, text, true), KeyedArchives::binary(key, text)}) {
        EXPECT_EQ(KeyedArchive::text(archive, key), text);
        // A key that is absent gives nullopt, which stays distinct from an empty text.
        EXPECT_EQ(KeyedArchive::text(archive, u"other"_s), std::nullopt);
    }
}

TEST(KeyedArchiveTest, RefusesWhatIsNotAKeyedArchiveOfAText)
{
    const QByteArray good = KeyedArchives::xml(u"k"_s, u"v"_s);
    QByteArray notKeyed = good;
    notKeyed.replace("NSKeyedArchiver", "NSArchiver");
    QByteArray outOfRange = good;
    // The integer is a reference into the archive's object list: 1 points at the text, 7 lies past
    // the end, and 0 is by convention the entry for null.
    outOfRange.replace("<integer>1</integer>", "<integer>7</integer>");
    QByteArray nullObject = good;
    nullObject.replace("<integer>1</integer>", "<integer>0</integer>");
    QByteArray notText = good;
    notText.replace("<string>v</string>", "<integer>5</integer>");
    const QByteArray cases[] = {{},
                                "not a plist",
                                good.left(good.size() / 2),
                                notKeyed,
                                outOfRange,
                                nullObject,
                                notText,
                                "<plist><array/></plist>",
                                KeyedArchives::binary(u"k"_s, u"v"_s).left(20)};
    for (const QByteArray& archive : cases)
        EXPECT_EQ(KeyedArchive::text(archive, u"k"_s), std::nullopt) << archive.left(60).toStdString();
}
