#include <gtest/gtest.h>

#include "social/SocialAccount.h"
#include "social/StatusLength.h"

using namespace Qt::StringLiterals;

TEST(StatusLengthTest, FindsTheAddressesAsTheNetworksLinkThem)
{
    struct Case {
        QString text;
        QStringList links;
    };
    const QList<Case> cases = {
        {u"듣는 중 https://goo.gl/yolvi"_s, {u"https://goo.gl/yolvi"_s}},
        {u"HTTP://Example.com/a?b=c&d=e#f, next"_s, {u"HTTP://Example.com/a?b=c&d=e#f"_s}},
        {u"(see https://example.com/x)"_s, {u"https://example.com/x"_s}},
        {u"https://en.wikipedia.org/wiki/Seoul_(city)."_s, {u"https://en.wikipedia.org/wiki/Seoul_(city)"_s}},
        {u"\"https://a.example/\" and http://b.example!"_s, {u"https://a.example/"_s, u"http://b.example"_s}},
        {u"https://가사.example/첫눈 끝"_s, {u"https://가사.example/첫눈"_s}},
        {u"no scheme: goo.gl/yolvi, xhttps://a.example, https://"_s, {}},
        {u"ftp://files.example/a"_s, {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const StatusLength::Link& link : StatusLength::links(c.text))
            found.append(c.text.mid(link.start, link.length));
        EXPECT_EQ(found, c.links) << c.text.toStdString();
    }
}

TEST(StatusLengthTest, EachNetworkCountsItsOwnWay)
{
    const QString link = u"https://www.example.com/"_s + QString(80, u'x');
    struct Case {
        int social;
        QString text;
        int length;
        bool fits;
    };
    const QList<Case> cases = {
        {SocialTwitter, u"👍🏽 첫눈"_s, 7, true},
        {SocialTwitter, QString(141, u'a'), 141, false},
        {SocialFacebook, link, 104, true},
        {SocialMastodon, link + u" 👍🏽"_s, 25, true},
        {SocialMastodon, QString(478, u'가') + u' ' + link, 502, false},
        {SocialBluesky, link + u" 👍🏽"_s, 106, true},
        {SocialBluesky, QString(299, u'a') + u"👍🏽"_s, 300, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLength::count(c.text, c.social), c.length) << c.social << ' ' << c.text.toStdString();
        EXPECT_EQ(StatusLength::fits(c.text, c.social), c.fits) << c.social << ' ' << c.text.toStdString();
    }
    EXPECT_EQ(StatusLength::limit(SocialMastodon), 500);
    EXPECT_EQ(StatusLength::limit(SocialBluesky), 300);
    EXPECT_EQ(StatusLength::limit(SocialMe2day), 150);
}
