// yolvi-cli's sharing commands as a user runs them, against the local fakes of the networks and
// the test keyring.

#include <QSettings>
#include <QTemporaryDir>

#include "SocialTestSupport.h"
#include "support/AudioFiles.h"
#include "support/CliRun.h"

using namespace Qt::StringLiterals;

class SocialCliTest : public SocialAccountTest {
protected:
    void SetUp() override
    {
        SocialAccountTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
        pointSocialServicesAt(server.baseUrl(), config);
        QSettings settings(config, QSettings::IniFormat);
        // The program uses this process's entries of the test keyring, so the test can look at them.
        settings.setValue(u"keychainService"_s, Settings::value(u"keychainService"_s));
        settings.setValue(u"player"_s, u"yolvisocialclitest%1"_s.arg(QCoreApplication::applicationPid()));
        settings.sync();
    }

    CliRun run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runCliProgram(cliProgram(), arguments, config, input);
    }

    QTemporaryDir dir;
    QString config;
    FakeShortener shortener{server};
};

TEST_F(SocialCliTest, LoginShareLogoutOnEveryNetwork)
{
    FakeOAuthNetwork twitter(server, true);
    FakeFacebook facebook(server);
    FakeMe2day me2day(server);
    // Yozm's paths differ from Twitter's, so both live on one server.
    FakeOAuthNetwork yozm(server, false);

    struct Step {
        QString network;
        QString storageKey;
        QByteArray loginInput;
        QString page;  // the address login prints
        std::function<QStringList()> posted;
    };
    const QString status = u"a&b=c+d%e \"따옴표\" 가"_s;
    const QList<Step> steps = {
        {u"twitter"_s, u"twitter"_s, "8675309\n", u"/oauth/authorize?oauth_token=RequestToken-1"_s,
         [&] { return twitter.posted(); }},
        {u"yozm"_s, u"yozm"_s, "8675309\n", u"/oauth/authorize?oauth_token=RequestToken-1"_s,
         [&] { return yozm.posted(); }},
        {u"facebook"_s, u"facebook"_s,
         (server.baseUrl() + u"/yolvi/facebook.php#access_token="_s + FakeFacebook::token + u"&expires_in=0\n"_s)
             .toUtf8(),
         u"/dialog/oauth?redirect_uri="_s, [&] {
             QStringList messages;
             for (const auto& fields : facebook.posts())
                 messages.append(fields.value(u"message"_s));
             return messages;
         }},
        {u"me2day"_s, u"me2day"_s, "\n", u"/api/start_auth?token="_s + FakeMe2day::oneTimeToken, [&] {
             QStringList bodies;
             for (const auto& fields : me2day.posts())
                 bodies.append(fields.value(u"post[body]"_s));
             return bodies;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.network.toStdString());
        const CliRun signedOut = run({u"share"_s, step.network, u"--text"_s, status});
        EXPECT_EQ(signedOut.code, 1);
        EXPECT_TRUE(signedOut.err.contains(u"로그인되어 있지 않습니다"_s)) << signedOut.err.toStdString();

        const CliRun login = run({u"login"_s, step.network}, step.loginInput);
        ASSERT_EQ(login.code, 0) << login.err.toStdString();
        EXPECT_TRUE(login.out.contains(server.baseUrl() + step.page)) << login.out.toStdString();
        EXPECT_TRUE(login.out.contains(u"로그인되었습니다"_s));
        EXPECT_TRUE(stored(step.storageKey).has_value());

        const CliRun shared = run({u"share"_s, step.network, u"--text"_s, status});
        ASSERT_EQ(shared.code, 0) << shared.err.toStdString();
        EXPECT_EQ(step.posted(), QStringList{status});

        const CliRun logout = run({u"logout"_s, step.network});
        EXPECT_EQ(logout.code, 0);
        EXPECT_EQ(stored(step.storageKey), std::nullopt);
        EXPECT_EQ(run({u"share"_s, step.network, u"--text"_s, status}).code, 1);
    }
    EXPECT_TRUE(twitter.refusals().isEmpty()) << twitter.refusals().join(u' ').toStdString();
    EXPECT_TRUE(yozm.refusals().isEmpty()) << yozm.refusals().join(u' ').toStdString();
}

TEST_F(SocialCliTest, SharesTheSongOfAFileAndLogsOutOfAll)
{
    FakeOAuthNetwork twitter(server, true);
    FakeMe2day me2day(server);
    GeneratedAudio generated;
    generated.title = u"첫눈"_s;
    generated.artist = u"별빛소녀"_s;
    generated.album = u"겨울"_s;
    const QString file = dir.filePath(u"song.mp3"_s);
    ASSERT_TRUE(AudioFiles::make(file, generated));

    ASSERT_EQ(run({u"login"_s, u"twitter"_s}, "8675309\n").code, 0);
    ASSERT_EQ(run({u"login"_s, u"me2day"_s}, "\n").code, 0);
    const CliRun shared = run({u"share"_s, u"twitter"_s, file, u"--lyrics"_s, u"하얀\n눈"_s});
    ASSERT_EQ(shared.code, 0) << shared.err.toStdString();
    EXPECT_EQ(twitter.posted(), QStringList{u"#nowplaying \"하얀 눈\" 첫눈 - 별빛소녀 http://goo.gl/yolvi"_s});
    // Me2day links its post to the file's song.
    const CliRun withFormat = run({u"share"_s, u"me2day"_s, u"--format"_s, u"[name] ([album])"_s, file});
    ASSERT_EQ(withFormat.code, 0) << withFormat.err.toStdString();
    ASSERT_EQ(me2day.posts().size(), 1);
    EXPECT_EQ(me2day.posts().first().value(u"post[body]"_s), u"첫눈 (겨울)"_s);
    EXPECT_EQ(me2day.posts().first().value(u"callback_url"_s), u"http://goo.gl/yolvi"_s);

    // Wrong PIN: no login.
    EXPECT_EQ(run({u"login"_s, u"yozm"_s}, "0000\n").code, 1);
    EXPECT_EQ(stored(u"yozm"_s), std::nullopt);

    const CliRun logout = run({u"logout"_s});
    EXPECT_EQ(logout.code, 0);
    EXPECT_TRUE(logout.out.contains(u"로그아웃이 완료되었습니다"_s));
    for (const QString& key : storageKeys())
        EXPECT_EQ(stored(key), std::nullopt) << key.toStdString();
    // Nothing playing, no file, no text: nothing to share.
    EXPECT_EQ(run({u"share"_s, u"twitter"_s}).code, 1);
}

TEST_F(SocialCliTest, ComposeAndUsageErrors)
{
    const QStringList song = {u"--title"_s, u"my song"_s, u"--artist"_s, u"the band"_s, u"--album"_s, u"first"_s};
    const CliRun facebook = run(QStringList{u"compose"_s, u"--network"_s, u"facebook"_s, u"--lyrics"_s, u"la la"_s} + song);
    EXPECT_EQ(facebook.code, 0) << facebook.err.toStdString();
    EXPECT_EQ(facebook.out, u"\"la la\" My Song - The Band\n"_s);
    EXPECT_TRUE(shortener.longUrls().isEmpty());
    const CliRun twitter = run(QStringList{u"compose"_s, u"--network"_s, u"twitter"_s} + song);
    EXPECT_EQ(twitter.out, u"#nowplaying My Song - The Band http://goo.gl/yolvi\n"_s);
    const CliRun format =
        run(QStringList{u"compose"_s, u"--network=yozm"_s, u"--format"_s, u"[album]: [name]"_s} + song);
    EXPECT_EQ(format.out, u"first: My Song\n"_s);
    const CliRun noAlbum = run({u"compose"_s, u"--network"_s, u"yozm"_s, u"--title"_s, u"t"_s, u"--artist"_s, u"a"_s});
    EXPECT_EQ(noAlbum.code, 1);
    EXPECT_TRUE(noAlbum.out.isEmpty());

    for (const QString& command : {u"compose"_s, u"login"_s, u"share"_s, u"logout"_s}) {
        const CliRun help = run({command, u"--help"_s});
        EXPECT_EQ(help.code, 0) << command.toStdString();
        EXPECT_TRUE(help.out.contains(u"yolvi-cli "_s + command)) << command.toStdString();
    }
    EXPECT_TRUE(run({u"--help"_s}).out.contains(u"logout [NETWORK]"_s));

    const QList<QStringList> bad = {
        {u"compose"_s},
        QStringList{u"compose"_s, u"--network"_s, u"myspace"_s} + song,
        {u"compose"_s, u"--network"_s, u"twitter"_s},
        QStringList{u"compose"_s, u"--network"_s, u"twitter"_s, u"file.mp3"_s} + song,
        {u"login"_s},
        {u"login"_s, u"myspace"_s},
        {u"login"_s, u"twitter"_s, u"yozm"_s},
        {u"share"_s},
        {u"share"_s, u"twitter"_s, u"--text"_s, u"x"_s, u"--format"_s, u"[name]"_s},
        {u"share"_s, u"twitter"_s, u"--sideways"_s},
        {u"logout"_s, u"myspace"_s},
        {u"logout"_s, u"twitter"_s, u"yozm"_s},
    };
    for (const QStringList& words : bad) {
        const CliRun r = run(words);
        EXPECT_EQ(r.code, 2) << words.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << words.join(u' ').toStdString();
    }
}
