#include <gtest/gtest.h>

#include "search/HtmlEntities.h"

using namespace Qt::StringLiterals;

namespace {

TEST(HtmlEntitiesTest, AttributeValuesAreDecodedAsABrowserReadsThem)
{
    const std::pair<QString, QString> cases[] = {
        {u"Salt &amp; Pepper"_s, u"Salt & Pepper"_s},
        {u"Rock &apos;n&#39; Roll &#x27;77"_s, u"Rock 'n' Roll '77"_s},
        {u"&quot;Hi&quot; &lt;b&gt;"_s, u"\"Hi\" <b>"_s},
        {u"Caf&eacute; &Eacute;t&eacute; &nbsp;&copy;&hellip;&thetasym;"_s, u"Café Été \u00A0©…ϑ"_s},
        {u"&#44032;&#xAC00;&#XAC00;&#x1F600;"_s, u"가가가\U0001F600"_s},
        // One pass: what a reference gives is never read again.
        {u"&amp;lt; &amp;#65; &#38;amp;"_s, u"&lt; &#65; &amp;"_s},
        // Not references: no ";", unknown or wrongly cased names, nothing between "&" and ";",
        // numbers that name no character, names longer than any entity.
        {u"AT&T &amp Co"_s, u"AT&T &amp Co"_s},
        {u"&bogus; &AMP; &; &#; &#x; &#xG;"_s, u"&bogus; &AMP; &; &#; &#x; &#xG;"_s},
        {u"&#0; &#xD800; &#x110000; &#99999999999999999999;"_s, u"&#0; &#xD800; &#x110000; &#99999999999999999999;"_s},
        {u"&thetasymx; &&amp;;"_s, u"&thetasymx; &&;"_s},
        {u"a=1&b=2"_s, u"a=1&b=2"_s},
        {QString(), QString()},
        {u"&"_s, u"&"_s},
        {u"&#"_s, u"&#"_s},
        {u"&amp"_s, u"&amp"_s},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HtmlEntities::decodeAttribute(in), out) << in.toStdString();
}

TEST(HtmlEntitiesTest, ReplacementListsRunInTheirOrder)
{
    // The scraped sites' titles and artists: "&" and "\"" spaced into words of their own.
    EXPECT_EQ(HtmlEntities::replace(u"Tom &amp; Jerry &quot;Live&quot; Rock&apos;n&lt;"_s, HtmlEntities::spacedText),
              u"Tom  &  Jerry  \" Live \"  Rock'n&lt;"_s);
    // The timed lines: the characters themselves.
    EXPECT_EQ(HtmlEntities::replace(u"Tom &amp; Jerry &quot;Live&quot; Rock&apos;n&lt;"_s, HtmlEntities::plainText),
              u"Tom & Jerry \"Live\" Rock'n&lt;"_s);
    // "&amp;" goes first, so what it makes is read by the entries after it.
    EXPECT_EQ(HtmlEntities::replace(u"&amp;quot;&amp;amp;"_s, HtmlEntities::plainText), u"\"&amp;"_s);
    static constexpr HtmlEntities::Replacement own[] = {{u"&nbsp;", u" "}, {u"<br>", u""}};
    EXPECT_EQ(HtmlEntities::replace(u"a&nbsp;b<br>c"_s, own), u"a bc"_s);
}

} // namespace
