/*
 * Compares Base64 and HMAC-SHA1 results with fixed expected values, including padding and empty
 * input.
 */
#include <gtest/gtest.h>

#include "platform/Hmac.h"

using namespace Qt::StringLiterals;

TEST(HmacTest, Base64AndSignature)
{
    // The last case is 200 bytes: 66 full groups give 264 slashes, and the two bytes left over
    // give "//8=".
    const std::pair<QByteArray, QString> base64[] = {
        {"abc", u"YWJj"_s},
        {"ab", u"YWI="_s},
        {"a", u"YQ=="_s},
        {"", QString()},
        {QByteArray(200, '\xff'), QString(u"/"_s.repeated(266) + u"8="_s)},
    };
    for (const auto& [bytes, text] : base64)
        EXPECT_EQ(Hmac::base64(bytes), text) << bytes.toStdString();

    // RFC 2202's second HMAC-SHA1 case, and the empty message under the empty key.
    EXPECT_EQ(Hmac::sha1Base64(u"what do ya want for nothing?"_s, u"Jefe"_s), u"7/zfauXrL6LSdBbV8YTfnCWafHk="_s);
    EXPECT_EQ(Hmac::sha1Base64(QString(), QString()), u"+9sdGxiqbAgyS31ktx+3Y3BpDh0="_s);
    EXPECT_EQ(Hmac::sha1Base64(u"가"_s, u"secret&"_s).size(), 28);
    // Here the key comes first, while sha1Base64 takes the message first.
    EXPECT_EQ(Hmac::sha1("Jefe", "what do ya want for nothing?").toHex(), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}
