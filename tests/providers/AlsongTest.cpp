#include "providers/lyrics/AlsongProvider.h"

#include "SyncedLyricsTestSupport.h"
#include "platform/Http.h"
#include "platform/TextCodec.h"
#include "platform/WorkQueue.h"

#include <future>

using namespace Qt::StringLiterals;
using namespace synced_test;

namespace {

const QByteArray kPath = "/alsongwebservice/service1.asmx";

// An answer carrying the service's markers around the given fields.
QString answerWith(const QString& status, const QString& lyric, const QString& title = u"Title &amp; Co"_s)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           u"xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><GetLyric5Response xmlns=\"ALSongWebServer\"><GetLyric5Result>true</GetLyric5Result>"
           "<output><strInfoID>77</strInfoID><strStatusID>%1</strStatusID><strTitle>%3</strTitle>"
           "<strArtist>아티스트</strArtist><strAlbum>Album &lt;1&gt;</strAlbum><strLyric>%2</strLyric>"
           "<strRegisterFirstName>x</strRegisterFirstName></output></GetLyric5Response></soap:Body></soap:Envelope>"_s
               .arg(status, lyric, title);
}

const QString kTwoLines = u"[00:05.00]A&lt;br&gt;[00:07.50]B"_s;

class AlsongTest : public SyncedLyricsTest {
protected:
    void answer(const QByteArray& body, int status = 200)
    {
        server.on("POST", kPath, providertest::reply(status, body, "application/soap+xml; charset=utf-8"));
    }

    std::optional<Candidate> parseFile(const QString& name, const QByteArray& bytes)
    {
        return AlsongProvider(songFor(writeFile(name, bytes))).parse();
    }

    ScopedService service{u"alsong"_s, server.baseUrl()};
};

TEST_F(AlsongTest, SendsTheEnvelopeAndReadsTheTimedLines)
{
    answer(answerWith(u"1"_s, kTwoLines).toUtf8());
    const QByteArray bytes = mp3Like(600000, 3000);
    const std::optional<Candidate> record = parseFile(u"song.mp3"_s, bytes);

    const QList<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    const FakeHttpRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.rawTarget, kPath);
    EXPECT_EQ(request.header("SOAPAction"), "ALSongWebServer/GetLyric5");
    EXPECT_EQ(request.header("Content-Type"), "application/soap+xml");
    EXPECT_EQ(request.header("charset"), "utf-8");
    qsizetype contentType = -1, charset = -1;
    for (qsizetype i = 0; i < request.headers.size(); ++i) {
        if (request.headers[i].first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = i;
        if (request.headers[i].first.compare("charset", Qt::CaseInsensitive) == 0)
            charset = i;
    }
    EXPECT_LT(contentType, charset) << "charset goes after Content-Type";
    // The program names itself ahead of the service's own headers, which stay exactly as given.
    EXPECT_EQ(request.header("User-Agent"), Http::userAgent());
    QList<QPair<QByteArray, QByteArray>> own;
    for (const auto& header : request.headers) {
        if (!QList<QByteArray>{"host", "user-agent", "content-length"}.contains(header.first.toLower()))
            own.append(header);
    }
    EXPECT_EQ(own,
              (QList<QPair<QByteArray, QByteArray>>{{"SOAPAction", "ALSongWebServer/GetLyric5"},
                                                    {"Content-Type", "application/soap+xml"},
                                                    {"charset", "utf-8"}}));

    const QString checksum = md5Hex(bytes.mid(3002, AlsongProvider::fingerprintBytes));
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:ns2=\"ALSongWebServer/Service1Soap\" xmlns:ns1=\"ALSongWebServer\" "
        "xmlns:ns3=\"ALSongWebServer/Service1Soap12\"><SOAP-ENV:Body><ns1:GetLyric5><ns1:stQuery>"
        "<ns1:strChecksum>"
        + checksum.toLatin1()
        + "</ns1:strChecksum><ns1:strVersion>2.0 beta2</ns1:strVersion>"
          "<ns1:strMACAddress>ffffffffffff</ns1:strMACAddress><ns1:strIPAddress>255.255.255.0</ns1:strIPAddress>"
          "</ns1:stQuery></ns1:GetLyric5></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    EXPECT_EQ(request.body, expected);

    ASSERT_TRUE(record);
    EXPECT_EQ(record->sync, (QList<float>{-1, -1, 5, 7.5f, kSentinel, kSentinel}));
    EXPECT_EQ(record->lyricsArray, (QStringList{u" "_s, u" "_s, u"A"_s, u"B"_s, u" "_s, u" "_s}));
    EXPECT_EQ(record->lyricsString, u" \n \nA\nB\n \n "_s);
    EXPECT_EQ(record->name, u"Title &amp; Co"_s);
    EXPECT_EQ(record->artist, u"아티스트"_s);
    EXPECT_EQ(record->album, u"Album &lt;1&gt;"_s);
    EXPECT_EQ(record->accuracy, 1000);
    EXPECT_FALSE(record->artwork);
}

TEST(AlsongAnswerTest, CutsTheAnswerByItsMarkers)
{
    const QList<AnswerCase> cases = {
        {"two timed lines", answerWith(u"1"_s, kTwoLines), QList<float>{5, 7.5f}, {u"A"_s, u"B"_s}},
        {"a time code without text is an empty line",
         answerWith(u"1"_s, u"[00:01.00]&lt;br&gt;[00:02.00]x"_s),
         QList<float>{1, 2},
         {QString(), u"x"_s}},
        {"pieces shorter than 10 characters are skipped",
         answerWith(u"1"_s, u"&lt;br&gt;short&lt;br&gt;[00:03.25]C"_s),
         QList<float>{3.25f},
         {u"C"_s}},
        {"entities of the lyric, but not &lt; and &gt; outside the break",
         answerWith(u"1"_s, u"[00:01.00]a &amp; b &quot;c&quot; &apos;d&apos; &lt;e&gt;"_s),
         QList<float>{1},
         {u"a & b \"c\" 'd' &lt;e&gt;"_s}},
        {"entities are replaced before the split at the break",
         answerWith(u"1"_s, u"[00:01.00]a&amp;lt;br&amp;gt;[00:02.00]b"_s),
         QList<float>{1, 2},
         {u"a"_s, u"b"_s}},
        {"an empty lyric still gives the padding", answerWith(u"1"_s, QString()), QList<float>{}, {}},
        {"status 0", answerWith(u"0"_s, kTwoLines), std::nullopt, {}},
        {"status must be exactly 1", answerWith(u" 1"_s, kTwoLines), std::nullopt, {}},
        {"no lyric field", answerWith(u"1"_s, kTwoLines).replace(u"<strLyric>"_s, u"<strLyrics>"_s), std::nullopt, {}},
        {"no title field", answerWith(u"1"_s, kTwoLines).remove(u"<strTitle>"_s), std::nullopt, {}},
        {"a lyric that never closes", answerWith(u"1"_s, kTwoLines).remove(u"</strLyric>"_s), std::nullopt, {}},
        {"closing marker before the opening one",
         u"<strStatusID>1</strStatusID><strTitle>t</strTitle><strArtist>a</strArtist><strAlbum>b</strAlbum>"
         "</strLyric>[00:01.00]x<strLyric>"_s,
         std::nullopt,
         {}},
        {"no status", answerWith(u"1"_s, kTwoLines).remove(u"<strStatusID>"_s), std::nullopt, {}},
        {"an HTML error page", u"<html><body>Server Error</body></html>"_s, std::nullopt, {}},
        {"nothing", QString(), std::nullopt, {}},
    };
    expectAnswerCases(cases, AlsongProvider::parseAnswer);
    // Title, artist and album keep their entities.
    EXPECT_EQ(AlsongProvider::parseAnswer(answerWith(u"1"_s, kTwoLines))->name, u"Title &amp; Co"_s);
}

TEST_F(AlsongTest, EveryFailureOfTheExchangeGivesNone)
{
    struct FailureCase {
        const char* what;
        std::function<void(FakeHttpServer&)> serve;
    };
    const QByteArray good = answerWith(u"1"_s, kTwoLines).toUtf8();
    auto serving = [](const FakeHttpAnswer& a) { return [a](FakeHttpServer& s) { s.on("POST", kPath, a); }; };
    const FailureCase cases[] = {
        {"an error page carrying a whole answer", serving(providertest::reply(500, good))},
        {"not UTF-8", serving(providertest::reply(200, QByteArray(good).replace("아티스트", "\xC0\xAF\xFF")))},
        {"a server that never answers", serving(providertest::delayed(30000))},
        {"hang-up without an answer", serving(providertest::hungUp())},
        {"reset in the middle of the body", serving(providertest::resetAfter(good))},
        {"a body of 16 MiB and more", serving(providertest::reply(200, good + QByteArray(16 * 1024 * 1024, ' ')))},
        {"nothing at that path", [](FakeHttpServer&) {}},
    };
    const QUrl file = writeFile(u"song.mp3"_s, mp3Like(600000, 3000));
    for (const FailureCase& c : cases) {
        FakeHttpServer fresh;
        c.serve(fresh);
        ScopedService here(u"alsong"_s, fresh.baseUrl());
        EXPECT_FALSE(AlsongProvider(songFor(file)).parse()) << c.what;
        EXPECT_EQ(fresh.requests().size(), 1) << c.what;
    }
    ScopedService refused(u"alsong"_s, u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_FALSE(AlsongProvider(songFor(file)).parse()) << "connection refused";
}

TEST_F(AlsongTest, AsksOnlyForFilesItCanFingerprint)
{
    answer(answerWith(u"1"_s, kTwoLines).toUtf8());
    const QByteArray plain = mp3Like(600000, -1);
    struct FileCase {
        QString name;
        QByteArray bytes;
        bool asked;
    };
    const FileCase cases[] = {
        {u"a.FLAC"_s, plain, true},
        {u"a.m4a"_s, plain, true},
        {u"a.Mp3"_s, mp3Like(600000, 10), true},
        {u"a.ogg"_s, plain, false},
        {u"a.wav"_s, plain, false},
        {u"noextension"_s, plain, false},
        {u"a.mp3"_s, plain, false}, // no frame mark in the first half
        {u"a.mp3"_s, QByteArray(), false}, // empty
        {u"a.flac"_s, plain.left(300000), false}, // first half shorter than the stretch
    };
    for (const FileCase& c : cases) {
        server.clearRequests();
        const std::optional<Candidate> record = parseFile(c.name, c.bytes);
        EXPECT_EQ(bool(record), c.asked) << c.name.toStdString();
        EXPECT_EQ(server.requests().size(), c.asked ? 1 : 0) << c.name.toStdString();
    }
    server.clearRequests();
    EXPECT_FALSE(AlsongProvider(songFor(QUrl::fromLocalFile(dir.filePath(u"missing.mp3"_s)))).parse());
    EXPECT_FALSE(AlsongProvider(songFor(std::nullopt)).parse());
    EXPECT_FALSE(AlsongProvider(nullptr).parse());
    // A location without a track is not asked either.
    auto trackless = std::make_shared<Song>();
    trackless->setLocation(writeFile(u"b.mp3"_s, mp3Like(600000, 10)));
    EXPECT_FALSE(AlsongProvider(trackless).parse());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AlsongTest, CancelledWorkSendsNothing)
{
    answer(answerWith(u"1"_s, kTwoLines).toUtf8());
    const QUrl file = writeFile(u"song.mp3"_s, mp3Like(600000, 3000));
    WorkQueue::setCurrentThreadCancelled(true);
    const std::optional<Candidate> record = AlsongProvider(songFor(file)).parse();
    WorkQueue::setCurrentThreadCancelled(false);
    EXPECT_FALSE(record);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AlsongTest, WorkCancelledDuringTheExchangeGivesNone)
{
    const QByteArray good = answerWith(u"1"_s, kTwoLines).toUtf8();
    const QUrl file = writeFile(u"song.mp3"_s, mp3Like(600000, 3000));
    std::future<std::optional<Candidate>> result =
        parseCancelledDuringTheAnswer("POST", kPath, good, [&] { return AlsongProvider(songFor(file)).parse(); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(AlsongAnswerTest, AnswerBytesMustBeUtf8)
{
    EXPECT_TRUE(AlsongProvider::parseAnswerBytes(answerWith(u"1"_s, kTwoLines).toUtf8()));
    EXPECT_FALSE(AlsongProvider::parseAnswerBytes(answerWith(u"1"_s, kTwoLines).toUtf8() + "\xFE"));
}

} // namespace
