/*
 * Tests GomProvider, which asks a lyrics service by a checksum of part of an MP3 file and turns
 * the timed answer into a Candidate. The GomAnswerTest cases pass answers straight to parseAnswer
 * and parseAnswerBytes. The GomTest cases run parse against a local server, mostly on files they
 * write, and look at the requests as well as the result. answerWith and item build the answer
 * text, and cp949 turns it into the bytes that are served.
 */
#include "providers/lyrics/GomProvider.h"

#include "SyncedLyricsTestSupport.h"
#include "platform/Http.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

#include <future>

using namespace Qt::StringLiterals;
using namespace synced_test;

namespace {

const QByteArray kPath = "/cgi-bin/lyrics.cgi";

// An answer with the service's markers around the given line elements.
QString answerWith(QChar status, const QString& items)
{
    const QString answer = u"<?xml version=\"1.0\" encoding=\"euc-kr\"?>\r\n"
                           u"<lyrics_reply result=\"%1\" >\r\n\t<body>\r\n\t\t%2</body>\r\n</lyrics_reply>\r\n"_s;
    // The items go in last, so a percent sign with a digit inside them is not taken for a
    // placeholder.
    return answer.arg(status).arg(items);
}

// The third argument is the white space after the element; before the end of the body it has one
// tab less.
QString item(const QString& start, const QString& text, const QString& after = u"\r\n\t\t"_s)
{
    return u"<sync start=\"%1\">%2</sync>%3"_s.arg(start, text, after);
}

QByteArray cp949(const QString& text)
{
    const std::optional<QByteArray> bytes = TextCodec::encode(text, TextCodec::Encoding::Cp949);
    // A failed encoding is recorded and the function still returns, because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(bytes);
    return bytes.value_or(QByteArray());
}

const QString kTwoLines = item(u"1234"_s, u"가나 &#44032;"_s) + item(u"5678"_s, u"B &amp; C"_s, u"\r\n\t"_s);

class GomTest : public SyncedLyricsTest {
protected:
    void answer(const QByteArray& body)
    {
        server.on("GET", kPath, providertest::reply(200, body, "text/xml; charset=euc-kr"));
    }

    std::optional<Candidate> parseFile(const QString& name, const QByteArray& bytes)
    {
        return GomProvider(songFor(writeFile(name, bytes))).parse();
    }

    // The server comes from the base class, so it already exists when its address is read here.
    ScopedService service{u"gom"_s, server.baseUrl()};
};

TEST_F(GomTest, AsksByTheFingerprintAndReadsTheTimedLines)
{
    answer(cp949(answerWith(u'0', kTwoLines)));
    const QByteArray bytes = mp3Like(400000, 2500);
    const std::optional<Candidate> record = parseFile(u"song.mp3"_s, bytes);

    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    // The frame mark stands at 2500 and takes two bytes, so the checksum is the MD5 of the bytes
    // from 2502 on.
    const QString checksum = md5Hex(bytes.mid(2502, GomProvider::fingerprintBytes));
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kPath);
    EXPECT_EQ(requests[0].query, "cmd=find_get_lyrics&file_key=" + checksum.toLatin1());
    EXPECT_TRUE(requests[0].body.isEmpty());
    // No header of the service's own: the host, and the program's name that every request carries.
    QList<QByteArray> names;
    for (const auto& header : requests[0].headers)
        names.append(header.first.toLower());
    EXPECT_EQ(names, (QList<QByteArray>{"host", "user-agent"}));
    EXPECT_EQ(requests[0].header("User-Agent"), Http::userAgent());

    ASSERT_TRUE(record);
    // Times are sent in milliseconds and kept in seconds, 1234 becoming 1.234. Two entries of -1
    // go before the lines and two of kSentinel after them, each paired with a line of one space,
    // so both lists have six entries.
    EXPECT_EQ(record->sync, (QList<float>{-1, -1, 1234.0f / 1000.0f, 5678.0f / 1000.0f, kSentinel, kSentinel}));
    EXPECT_FLOAT_EQ(record->sync->at(2), 1.234f);
    EXPECT_EQ(record->lyricsArray, (QStringList{u" "_s, u" "_s, u"가나 가"_s, u"B & C"_s, u" "_s, u" "_s}));
    EXPECT_EQ(record->lyricsString, u" \n \n가나 가\nB & C\n \n "_s);
    // The service names nothing: the song's own tags.
    EXPECT_EQ(record->name, u"노래 & Song"_s);
    EXPECT_EQ(record->artist, u"가수"_s);
    EXPECT_EQ(record->album, u"앨범"_s);
    EXPECT_EQ(record->accuracy, 1000);
}

TEST(GomAnswerTest, CutsTheAnswerByItsMarkers)
{
    // A start tag ends at a quotation mark followed by a closing bracket. With start=1000 unquoted
    // there is no such pair and the item is skipped, while the stub has one and yields time 0. The
    // leading number is the time, so 1500.5ms gives 1.5005 seconds, and 400 nines become infinity
    // instead of an error. Numeric references are replaced before named ones, so reference 38
    // followed by amp; ends as a single &.
    const QList<AnswerCase> cases = {
        {"two lines", answerWith(u'0', kTwoLines), QList<float>{1.234f, 5.678f}, {u"가나 가"_s, u"B & C"_s}},
        {"the last element ends with other white space",
         answerWith(u'0', item(u"10"_s, u"x"_s, u"\n"_s)),
         QList<float>{0.01f},
         {u"x"_s}},
        {"entities: &quot; and &apos; too, references first",
         answerWith(u'0', item(u"1000"_s, u"&quot;a&quot; &apos;b&apos; &#38;amp;"_s)),
         QList<float>{1},
         {u"\"a\" 'b' &"_s}},
        {"a lenient time: spaces, fraction, junk after it",
         answerWith(u'0', item(u" 1500.5ms"_s, u"t"_s)),
         QList<float>{1500.5f / 1000.0f},
         {u"t"_s}},
        {"no digits is 0", answerWith(u'0', item(u"abc"_s, u"t"_s)), QList<float>{0}, {u"t"_s}},
        {"a time too large for a number",
         answerWith(u'0', item(QString(400, u'9'), u"t"_s)),
         QList<float>{std::numeric_limits<float>::infinity()},
         {u"t"_s}},
        {"an item without the end of its start tag is skipped",
         answerWith(u'0', u"<sync start=1000>lost</sync>\r\n\t\t"_s + item(u"2000"_s, u"kept"_s)),
         QList<float>{2},
         {u"kept"_s}},
        {"an empty line text", answerWith(u'0', item(u"3000"_s, QString())), QList<float>{3}, {QString()}},
        {"items shorter than 10 characters are skipped",
         answerWith(u'0', u"short</sync>\r\n\t\t"_s + item(u"4000"_s, u"z"_s)),
         QList<float>{4},
         {u"z"_s}},
        {"a start tag cut short reads the time as 0",
         answerWith(u'0', u"<s \">abcdefgh</sync>\r\n\t\t"_s),
         QList<float>{0},
         {u"abcdefgh"_s}},
        {"status 1", answerWith(u'1', kTwoLines), std::nullopt, {}},
        {"no status", answerWith(u'0', kTwoLines).remove(u"<lyrics_reply result=\""_s), std::nullopt, {}},
        {"status marker at the very end", u"<lyrics_reply result=\""_s, std::nullopt, {}},
        {"empty body", u"<lyrics_reply result=\"0\"><body>\r\n\t\t</body>"_s, std::nullopt, {}},
        {"no body", u"<lyrics_reply result=\"0\"></lyrics_reply>"_s, std::nullopt, {}},
        {"a body that never closes", answerWith(u'0', kTwoLines).remove(u"</body>"_s), std::nullopt, {}},
        {"body markers in the wrong order",
         u"<lyrics_reply result=\"0\"></body><body>\r\n\t\t"_s + kTwoLines,
         std::nullopt,
         {}},
        {"nothing", QString(), std::nullopt, {}},
    };
    expectAnswerCases(cases, GomProvider::parseAnswer);
}

TEST_F(GomTest, EveryFailureOfTheExchangeGivesNone)
{
    struct FailureCase {
        const char* what;
        // Spoils a good answer in one respect, so that the failure can be put down to it.
        std::function<void(FakeHttpAnswer&)> shape;
    };
    const QByteArray good = cp949(answerWith(u'0', kTwoLines));
    const FailureCase cases[] = {
        {"an error page carrying a whole answer", [](FakeHttpAnswer& a) { a.status = 500; }},
        // 0xFF is no lead byte of code page 949.
        {"not code page 949", [](FakeHttpAnswer& a) { a.body.insert(a.body.indexOf("<sync") + 20, "\xFF\xFF"); }},
        {"UTF-8 is not code page 949",
         [](FakeHttpAnswer& a) { a.body = answerWith(u'0', item(u"1"_s, u"가나다라"_s)).toUtf8(); }},
        {"a server that never answers", [](FakeHttpAnswer& a) { a.delayMs = 30000; }},
        {"hang-up without an answer", [](FakeHttpAnswer& a) { a.hangUp = true; }},
        {"reset in the middle of the body", [](FakeHttpAnswer& a) { a.resetMidBody = true; }},
        {"a body of 16 MiB and more", [](FakeHttpAnswer& a) { a.body += QByteArray(16 * 1024 * 1024, ' '); }},
        {"status other than found", [](FakeHttpAnswer& a) { a.body.replace("result=\"0\"", "result=\"2\""); }},
    };
    const QUrl file = writeFile(u"song.mp3"_s, mp3Like(400000, 2500));
    for (const FailureCase& c : cases) {
        // Each case has a server of its own, so the count below covers a single exchange.
        FakeHttpServer fresh;
        FakeHttpAnswer a;
        a.body = good;
        c.shape(a);
        fresh.on("GET", kPath, a);
        ScopedService here(u"gom"_s, fresh.baseUrl());
        EXPECT_FALSE(GomProvider(songFor(file)).parse()) << c.what;
        // Exactly one request: the provider asks, and does not try again after a failure.
        EXPECT_EQ(fresh.requests().size(), 1) << c.what;
    }
    ScopedService refused(u"gom"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_FALSE(GomProvider(songFor(file)).parse()) << "connection refused";
}

TEST_F(GomTest, AsksOnlyForMp3FilesWithAFingerprint)
{
    answer(cp949(answerWith(u'0', kTwoLines)));
    const QByteArray tagged = mp3Like(400000, 2500);
    struct FileCase {
        QString name;
        QByteArray bytes;
        bool asked;
    };
    // The m4a file holds the same bytes as the first, as does the flac file, so the name alone
    // rules them out; an upper-case ending is accepted. The second file starts with the mark and
    // has 102400 bytes after it, which is still enough.
    const FileCase cases[] = {
        {u"a.MP3"_s, tagged, true},
        {u"a.mp3"_s, QByteArray("\xFF\xFB") + tagged.mid(2, 102400), true},
        {u"a.m4a"_s, tagged, false},
        {u"a.flac"_s, tagged, false},
        {u"a.mp3"_s, mp3Like(400000, -1), false}, // no frame mark
        {u"a.mp3"_s, mp3Like(400000, 300000), false}, // frame mark only in the second half
        {u"a.mp3"_s, QByteArray(), false},
    };
    for (const FileCase& c : cases) {
        server.clearRequests();
        // The server has a good answer ready, so a result must appear exactly when a request is
        // sent.
        EXPECT_EQ(bool(parseFile(c.name, c.bytes)), c.asked) << c.name.toStdString();
        EXPECT_EQ(server.requests().size(), c.asked ? 1 : 0) << c.name.toStdString();
    }
    server.clearRequests();
    EXPECT_FALSE(GomProvider(songFor(QUrl::fromLocalFile(dir.filePath(u"missing.mp3"_s)))).parse());
    EXPECT_FALSE(GomProvider(songFor(std::nullopt)).parse());
    EXPECT_FALSE(GomProvider(nullptr).parse());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GomTest, CancelledWorkGivesNone)
{
    answer(cp949(answerWith(u'0', kTwoLines)));
    const QUrl file = writeFile(u"song.mp3"_s, mp3Like(400000, 2500));
    // The flag belongs to the calling thread, on which parse runs here. It is cleared before the
    // checks so that nothing later in the test starts out cancelled.
    WorkQueue::setCurrentThreadCancelled(true);
    const std::optional<Candidate> before = GomProvider(songFor(file)).parse();
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_FALSE(before);
    EXPECT_TRUE(server.requests().isEmpty());

    const QByteArray good = cp949(answerWith(u'0', kTwoLines));
    // This time the cancel comes while the answer is under way: the request has been sent, but its
    // good answer must not become a result.
    std::future<std::optional<Candidate>> result =
        parseCancelledDuringTheAnswer("GET", kPath, good, [&] { return GomProvider(songFor(file)).parse(); });
    // get would block for as long as the call hangs, hence the bounded wait before it.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(GomAnswerTest, AnswerBytesMustBeCodePage949)
{
    // The syllable 똠 is in code page 949 but not in plain EUC-KR, the encoding the answer
    // declares, so a narrower decoder would fail here.
    const QString answer = answerWith(u'0', item(u"1"_s, u"똠방각하"_s));
    const std::optional<Candidate> record = GomProvider::parseAnswerBytes(cp949(answer));
    ASSERT_TRUE(record);
    // Index 2, because two blank lines come first.
    EXPECT_EQ(record->lyricsArray->at(2), u"똠방각하"_s);
    // 0x81 is a lead byte. With no second byte after it the text is incomplete, and the whole
    // answer is refused.
    EXPECT_FALSE(GomProvider::parseAnswerBytes(cp949(answer) + "\x81"));
}

} // namespace
