// yolvi-cli's sharing commands as a user runs them, against the local fakes of the networks and
// the test keyring.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "OpenNetworkFakes.h"
#include "SocialTestSupport.h"
#include "support/AudioFiles.h"
#include "support/CliRun.h"
#include "support/PrivateBus.h"

using namespace Qt::StringLiterals;

// Runs the real program as a child process while the fakes answer from this one. The two share
// just the configuration file, the HTTP server and the keyring entries, so a test judges a command
// by its exit code, its output, what the fakes kept and what stored() finds.
class SocialCliTest : public SocialAccountTest {
protected:
    void SetUp() override
    {
        SocialAccountTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no command runs without
        // its own configuration file.
        ASSERT_TRUE(dir.isValid());
        config = dir.filePath(u"cli.conf"_s);
        pointSocialServicesAt(server.baseUrl(), config);
        QSettings settings(config, QSettings::IniFormat);
        // The program uses this process's entries of the test keyring, so the test can look at them.
        settings.setValue(u"keychainService"_s, Settings::value(u"keychainService"_s));
        // The process id keeps the names of test processes that run side by side apart: process
        // 4242 gets yolvisocialclitest4242.
        settings.setValue(u"player"_s, u"yolvisocialclitest%1"_s.arg(QCoreApplication::applicationPid()));
        // QSettings may hold changes back for a while. The child process reads the file itself, so
        // they have to be written before the first run.
        settings.sync();
    }

    // For input that is known beforehand. When the answer depends on what the program printed,
    // such as a state or an address, runAnswering() is needed.
    CliRun run(const QStringList& arguments, const QByteArray& input = {})
    {
        return runCliProgram(cliProgram(), arguments, config, input);
    }

    // Runs the program as a user answers it: once it has printed the prompt, the answer to what
    // it printed goes to its standard input.
    CliRun runAnswering(const QStringList& arguments, const QString& prompt,
                        const std::function<QByteArray(const QString&)>& answer,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        QProcessEnvironment env = environment;
        // Set after the caller's environment is taken over, so the test's configuration wins
        // whatever that environment held.
        env.insert(u"YOLVI_CONFIG"_s, config);
        process.setProcessEnvironment(env);
        process.start(cliProgram(), arguments);
        if (!process.waitForStarted(10000))
            return {};
        QByteArray out;
        // The bytes gathered so far are decoded anew each round, because a read can end inside a
        // Korean character: "코드" is six bytes, and a piece of four would not match until the rest
        // has come. An empty prompt is contained in any text, so then the loop is skipped and the
        // answer function gets an empty string.
        while (!QString::fromUtf8(out).contains(prompt) && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        process.write(answer(QString::fromUtf8(out)));
        // The end of the input follows the answer, so a program that reads on gets an end instead
        // of waiting.
        process.closeWriteChannel();
        process.waitForFinished(60000);
        // Adds what came after the prompt, so the result holds the whole output and not just the
        // part after the answer.
        out += process.readAllStandardOutput();
        // A crash becomes -1, apart from the codes the tests expect: 0 for done, 1 for refused or
        // failed, 2 for wrong usage.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The address the Facebook dialog sends the browser to for the dialog address printed, with
    // the token written as given.
    QByteArray facebookRedirect(const QString& printed, const QString& token) const
    {
        // The state is new for each login, so it has to be taken from the printed address. Without
        // a match it is empty, and the program is expected to turn such an address down.
        const QString state = QRegularExpression(u"state=([0-9a-f]+)"_s).match(printed).captured(1);
        return (server.baseUrl() + u"/yolvi/facebook.php#access_token="_s + token + u"&expires_in=0&state="_s + state
                + u'\n')
            .toUtf8();
    }

    QTemporaryDir dir;
    QString config;
    // A member, so each test has a shortener: texts composed with a link need one even where the
    // test is about something else. The server belongs to the base class and so exists before it.
    FakeShortener shortener{server};
};

// Takes each network through the same round: share signed out, log in, share, log out, share
// again. Both shares without a login must exit with 1.
TEST_F(SocialCliTest, LoginShareLogoutOnEveryNetwork)
{
    FakeOAuthNetwork twitter(server, true);
    FakeFacebook facebook(server);
    FakeMe2day me2day(server);
    // Yozm's paths differ from Twitter's, so both live on one server.
    FakeOAuthNetwork yozm(server, false);

    // What differs between the networks in that round. The posts are given as a function because
    // they are read after the share; a list taken while the table is built would be empty.
    struct Step {
        QString network;
        QString storageKey;
        QString prompt;
        std::function<QByteArray(const QString&)> loginInput;
        QString page; // the address login prints
        std::function<QStringList()> posted;
    };
    // Holds the characters that mean something in a form or an address (&, =, +, %), quotes and
    // Korean. One left unencoded would change the text: a bare & would end the field after "a".
    const QString status = u"a&b=c+d%e \"따옴표\" 가"_s;
    const QList<Step> steps = {
        {u"twitter"_s, u"twitter"_s, u"PIN"_s, [](const QString&) { return QByteArray("8675309\n"); },
         u"/oauth/authorize?oauth_token=RequestToken-1"_s, [&] { return twitter.posted(); }},
        {u"yozm"_s, u"yozm"_s, u"PIN"_s, [](const QString&) { return QByteArray("8675309\n"); },
         u"/oauth/authorize?oauth_token=RequestToken-1"_s, [&] { return yozm.posted(); }},
        // The token as the browser's address shows it, percent-encoded in part.
        {u"facebook"_s, u"facebook"_s, u"붙여 넣어"_s,
         [&](const QString& printed) { return facebookRedirect(printed, u"EAAToken%31%323"_s); },
         u"/dialog/oauth?redirect_uri="_s,
         [&] {
             QStringList messages;
             for (const auto& fields : facebook.posts())
                 messages.append(fields.value(u"message"_s));
             return messages;
         }},
        {u"me2day"_s, u"me2day"_s, u"Enter"_s, [](const QString&) { return QByteArray("\n"); },
         u"/api/start_auth?token="_s + FakeMe2day::oneTimeToken,
         [&] {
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

        const CliRun login = runAnswering({u"login"_s, step.network}, step.prompt, step.loginInput);
        ASSERT_EQ(login.code, 0) << login.err.toStdString();
        // Looks for the start of the address only, since the program may add more behind it, as
        // the state in Facebook's.
        EXPECT_TRUE(login.out.contains(server.baseUrl() + step.page)) << login.out.toStdString();
        EXPECT_TRUE(login.out.contains(u"로그인되었습니다"_s));
        // stored() looks into the keyring from this process, so it shows that the login outlives
        // the program that made it.
        EXPECT_TRUE(stored(step.storageKey).has_value());

        const CliRun shared = run({u"share"_s, step.network, u"--text"_s, status});
        ASSERT_EQ(shared.code, 0) << shared.err.toStdString();
        // The fake keeps its posts, so a list of exactly one text also shows that the share while
        // signed out sent nothing and that this one was sent once.
        EXPECT_EQ(step.posted(), QStringList{status});

        const CliRun logout = run({u"logout"_s, step.network});
        EXPECT_EQ(logout.code, 0);
        EXPECT_EQ(stored(step.storageKey), std::nullopt);
        EXPECT_EQ(run({u"share"_s, step.network, u"--text"_s, status}).code, 1);
    }
    // The OAuth fakes note what they refuse without stopping the test, so one look at the end
    // covers all the requests of the round.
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
    // The line break in the lyrics must become a space, "하얀\n눈" to "하얀 눈", while title and artist
    // come from the file's tags.
    const CliRun shared = run({u"share"_s, u"twitter"_s, file, u"--lyrics"_s, u"하얀\n눈"_s});
    ASSERT_EQ(shared.code, 0) << shared.err.toStdString();
    EXPECT_EQ(twitter.posted(), QStringList{u"#nowplaying \"하얀 눈\" 첫눈 - 별빛소녀 https://goo.gl/yolvi"_s});
    // Me2day links its post to the file's song.
    const CliRun withFormat = run({u"share"_s, u"me2day"_s, u"--format"_s, u"[name] ([album])"_s, file});
    ASSERT_EQ(withFormat.code, 0) << withFormat.err.toStdString();
    ASSERT_EQ(me2day.posts().size(), 1);
    EXPECT_EQ(me2day.posts().first().value(u"post[body]"_s), u"첫눈 (겨울)"_s);
    EXPECT_EQ(me2day.posts().first().value(u"callback_url"_s), u"https://goo.gl/yolvi"_s);

    // Wrong PIN: no login.
    EXPECT_EQ(run({u"login"_s, u"yozm"_s}, "0000\n").code, 1);
    EXPECT_EQ(stored(u"yozm"_s), std::nullopt);

    // Without a network the command covers all of them, so the loop below goes through every
    // storage key and not just the two that were signed in.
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
    const CliRun facebook =
        run(QStringList{u"compose"_s, u"--network"_s, u"facebook"_s, u"--lyrics"_s, u"la la"_s} + song);
    EXPECT_EQ(facebook.code, 0) << facebook.err.toStdString();
    // The title and the artist are capitalised, "my song" to "My Song", and Facebook's text has
    // neither the tag nor a link.
    EXPECT_EQ(facebook.out, u"\"la la\" My Song - The Band\n"_s);
    // Has to come before the Twitter text below, which carries a link and so puts an entry in the
    // shortener's list.
    EXPECT_TRUE(shortener.longUrls().isEmpty());
    const CliRun twitter = run(QStringList{u"compose"_s, u"--network"_s, u"twitter"_s} + song);
    EXPECT_EQ(twitter.out, u"#nowplaying My Song - The Band https://goo.gl/yolvi\n"_s);
    const CliRun format =
        run(QStringList{u"compose"_s, u"--network=yozm"_s, u"--format"_s, u"[album]: [name]"_s} + song);
    // The album stays as typed, "first", while the name is capitalised in a user's format too.
    EXPECT_EQ(format.out, u"first: My Song\n"_s);
    const CliRun noAlbum = run({u"compose"_s, u"--network"_s, u"yozm"_s, u"--title"_s, u"t"_s, u"--artist"_s, u"a"_s});
    // Code 1 and not 2: the words are proper usage, but no text can be made from them. Nothing
    // goes to standard output, so a script can't take an error for a text.
    EXPECT_EQ(noAlbum.code, 1);
    EXPECT_TRUE(noAlbum.out.isEmpty());

    for (const QString& command : {u"compose"_s, u"login"_s, u"share"_s, u"logout"_s}) {
        // Help has to win over the check for missing words: "login" alone is among the bad lines
        // below and exits with 2, "login --help" with 0.
        const CliRun help = run({command, u"--help"_s});
        EXPECT_EQ(help.code, 0) << command.toStdString();
        EXPECT_TRUE(help.out.contains(u"yolvi-cli "_s + command)) << command.toStdString();
    }
    EXPECT_TRUE(run({u"--help"_s}).out.contains(u"logout [NETWORK]"_s));

    // Each line breaks one rule of the command line: a missing or unknown network, one network too
    // many, no song, a file together with song options, text together with a format, or an unknown
    // option.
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

TEST_F(SocialCliTest, AFacebookAddressCountsOnlyWithTheStateOfThisLogin)
{
    FakeFacebook facebook(server);
    const QString redirect = server.baseUrl() + u"/yolvi/facebook.php#access_token="_s + FakeFacebook::token;
    // The token is one the fake knows, so the state alone can be the reason for the refusal: once
    // it is missing, once it has the right form but isn't the one this login made.
    for (const QString& pasted : {redirect, redirect + u"&state=0123456789abcdef0123456789abcdef"_s}) {
        const CliRun login = run({u"login"_s, u"facebook"_s}, (pasted + u'\n').toUtf8());
        EXPECT_EQ(login.code, 1) << pasted.toStdString();
        EXPECT_TRUE(login.err.contains(u"access_token"_s)) << login.err.toStdString();
    }
    EXPECT_EQ(stored(u"facebook"_s), std::nullopt);
    EXPECT_EQ(facebook.requestCount(), 0) << "no token was tried";
}

TEST_F(SocialCliTest, CredentialServicesOverPlainHttpAreRefusedWithTheSetting)
{
    FakeOAuthNetwork twitter(server, true);
    // Logs in while the address is still the fake's, so that the share below fails over the
    // address and not for want of a login.
    ASSERT_EQ(run({u"login"_s, u"twitter"_s}, "8675309\n").code, 0);
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue(u"services/twitterApi"_s, u"http://api.twitter.example"_s);
    // This object stays alive during the runs, so without the sync the program might still read
    // the old address.
    settings.sync();
    for (const QStringList& words :
         {QStringList{u"share"_s, u"twitter"_s, u"--text"_s, u"hi"_s}, QStringList{u"login"_s, u"twitter"_s}}) {
        // The PIN is there for the login; the share gets it too and has no use for it.
        const CliRun r = run(words, "8675309\n");
        EXPECT_EQ(r.code, 1) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(u"services/twitterApi"_s) && r.err.contains(u"https"_s)) << r.err.toStdString();
    }
    EXPECT_TRUE(twitter.posted().isEmpty());
}

namespace {

// A keyring of the test's own, on a bus of its own, that the test can lock: the test keyring of
// the whole run stays open for the other tests.
class PrivateKeyring {
public:
    // Starts the daemon in an environment where the bus and the folders are the test's own, then
    // waits until the secret service is on that bus. When a step fails, ready_ stays false, and
    // the test has to ask ready() before it goes on.
    PrivateKeyring()
    {
        // Starts from the system's environment, so that PATH and the like still lead to the daemon
        // and to gdbus.
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"home", "data", "config", "runtime"})
            QDir(dir_.path()).mkpath(QString::fromLatin1(folder));
        // The runtime folder has to belong to its owner alone, as the XDG rules ask.
        QFile::setPermissions(dir_.filePath(u"runtime"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus_.address());
        // With the home and data folders moved, the new keyring is made under the temporary folder
        // and the user's own keyrings are not touched.
        environment_.insert(u"HOME"_s, dir_.filePath(u"home"_s));
        environment_.insert(u"XDG_DATA_HOME"_s, dir_.filePath(u"data"_s));
        environment_.insert(u"XDG_CONFIG_HOME"_s, dir_.filePath(u"config"_s));
        environment_.insert(u"XDG_RUNTIME_DIR"_s, dir_.filePath(u"runtime"_s));
        daemon_.setProcessEnvironment(environment_);
        // In the foreground the daemon stays this object's child, so that the destructor can end
        // it.
        daemon_.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
        if (!daemon_.waitForStarted(10000))
            return;
        // The password of the new login keyring, then the end of the input: the daemon waits for both.
        daemon_.write("yolvi-test");
        daemon_.waitForBytesWritten(5000);
        daemon_.closeWriteChannel();
        // A started process is not yet a service that answers, so this waits up to 20 seconds for
        // its name on the bus. The limit in gdbus() is 30 seconds, so the tool's own timeout comes
        // first.
        ready_ = gdbus({u"wait"_s, u"--session"_s, u"--timeout"_s, u"20"_s, u"org.freedesktop.secrets"_s});
    }
    ~PrivateKeyring()
    {
        // The body of a destructor runs before the members go, so the daemon ends while its bus
        // and its folder still exist.
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool ready() const { return ready_; }
    QProcessEnvironment environment() const { return environment_; }
    // Locks the login keyring as a user's session does; nothing here can open it again.
    bool lock()
    {
        // Secret Service's Lock takes a list of object paths, here with the login collection
        // alone. True means that the call was answered without an error.
        return gdbus({u"call"_s, u"--session"_s, u"--dest"_s, u"org.freedesktop.secrets"_s, u"--object-path"_s,
                      u"/org/freedesktop/secrets"_s, u"--method"_s, u"org.freedesktop.Secret.Service.Lock"_s,
                      u"['/org/freedesktop/secrets/collection/login']"_s});
    }

private:
    // Runs the tool in the private environment, so that it reaches this bus and not the user's. A
    // call that hangs, crashes or exits with an error counts as false.
    bool gdbus(const QStringList& arguments)
    {
        QProcess call;
        call.setProcessEnvironment(environment_);
        call.start(u"gdbus"_s, arguments);
        return call.waitForFinished(30000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0;
    }

    // Members are destroyed in reverse order, so the process goes first, then the bus and last the
    // folder they use.
    QTemporaryDir dir_;
    PrivateBus bus_;
    QProcessEnvironment environment_;
    QProcess daemon_;
    bool ready_ = false;
};

} // namespace

TEST_F(SocialCliTest, ALockedKeyringIsNeitherALogoutNorAMissingLogin)
{
    FakeOAuthNetwork twitter(server, true);
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ready());
    // run() can't take an environment, so this goes through runAnswering() with an empty prompt,
    // which sends the input at once. The logins land in the private keyring, so the test judges by
    // output and by the fake's posts instead of stored().
    const auto runIn = [&](const QStringList& words, const QByteArray& input = {}) {
        return runAnswering(
            words, QString(), [&](const QString&) { return input; }, keyring.environment());
    };
    ASSERT_EQ(runIn({u"login"_s, u"twitter"_s}, "8675309\n").code, 0);
    // Shows that the keyring can be read before it is locked, so that the failures below are the
    // lock's doing.
    ASSERT_EQ(runIn({u"share"_s, u"twitter"_s, u"--text"_s, u"before"_s}).code, 0);
    ASSERT_TRUE(keyring.lock());

    // The login is still in the keyring, so the program must not say that it is gone. It has to
    // name the network and the keyring instead.
    const CliRun logout = runIn({u"logout"_s, u"twitter"_s});
    EXPECT_EQ(logout.code, 1);
    EXPECT_FALSE(logout.out.contains(u"로그아웃이 완료되었습니다"_s)) << logout.out.toStdString();
    EXPECT_TRUE(logout.err.contains(u"Twitter"_s) && logout.err.contains(u"키링을 바꿀 수 없습니다"_s))
        << logout.err.toStdString();
    const CliRun all = runIn({u"logout"_s});
    EXPECT_EQ(all.code, 1);
    EXPECT_FALSE(all.out.contains(u"로그아웃이 완료되었습니다"_s));

    // An unreadable keyring must not pass for a missing login: the user would sign in again for
    // nothing.
    const CliRun share = runIn({u"share"_s, u"twitter"_s, u"--text"_s, u"after"_s});
    EXPECT_EQ(share.code, 1);
    EXPECT_TRUE(share.err.contains(u"키링을 읽을 수 없습니다"_s)) << share.err.toStdString();
    EXPECT_FALSE(share.err.contains(u"로그인되어 있지 않습니다"_s));
    EXPECT_EQ(twitter.posted(), QStringList{u"before"_s});
}

TEST_F(SocialCliTest, MastodonAndBlueskyLoginShareAndLogout)
{
    FakeMastodon mastodon(server);
    FakeBluesky bluesky(server);
    // The Korean before the link sets characters and bytes apart: the link starts at character 16
    // but at UTF-8 byte 22, as the three syllables take nine bytes. A facet counted in characters
    // would miss it.
    const QString status = u"a&b=c+d%e \"따옴표\" https://goo.gl/yolvi 가"_s;

    // Mastodon: the authorization page's address is printed, the code the server showed is typed.
    const CliRun mastodonLogin = runAnswering(
        {u"login"_s, u"mastodon"_s, u"--instance"_s, server.baseUrl()}, u"코드"_s, [&](const QString& printed) {
            const QRegularExpression address(u"(http\\S+/oauth/authorize\\?\\S+)"_s);
            const QRegularExpressionMatch page = address.match(printed);
            // When the page's address is refused there is no code. "none" is then typed, the login
            // fails and the assertion below prints the program's output.
            return (mastodon.allow(QUrl(page.captured(1))).value_or(u"none"_s) + u'\n').toUtf8();
        });
    ASSERT_EQ(mastodonLogin.code, 0) << mastodonLogin.err.toStdString() << mastodonLogin.out.toStdString();
    EXPECT_TRUE(mastodonLogin.out.contains(u"Mastodon 에 로그인되었습니다"_s));
    ASSERT_TRUE(stored(u"mastodon"_s));
    // Bluesky: the app password from standard input, never echoed or printed.
    const CliRun blueskyLogin =
        run({u"login"_s, u"bluesky"_s, u"--handle"_s, FakeBluesky::handle, u"--service"_s, server.baseUrl()},
            (FakeBluesky::appPassword + u'\n').toUtf8());
    ASSERT_EQ(blueskyLogin.code, 0) << blueskyLogin.err.toStdString();
    EXPECT_TRUE(blueskyLogin.out.contains(u"앱 비밀번호"_s)) << blueskyLogin.out.toStdString();
    EXPECT_FALSE(blueskyLogin.out.contains(FakeBluesky::appPassword));
    ASSERT_TRUE(stored(u"bluesky"_s));

    for (const QString& network : {u"mastodon"_s, u"bluesky"_s}) {
        const CliRun shared = run({u"share"_s, network, u"--text"_s, status});
        ASSERT_EQ(shared.code, 0) << network.toStdString() << shared.err.toStdString();
        EXPECT_EQ(shared.out, status + u'\n');
    }
    ASSERT_EQ(mastodon.statuses().size(), 1);
    EXPECT_EQ(mastodon.statuses().first().text, status);
    ASSERT_EQ(bluesky.records().size(), 1);
    EXPECT_EQ(bluesky.records().first().value(u"text"_s).toString(), status);

    // The token has to be read before the logout, which deletes the entry it is in.
    const QJsonObject login = QJsonDocument::fromJson(stored(u"mastodon"_s)->toUtf8()).object();
    const QString token = login.value(u"token"_s).toString();
    const CliRun logout = run({u"logout"_s});
    EXPECT_EQ(logout.code, 0) << logout.err.toStdString();
    // A logout has to end the login at the servers too, not just in the keyring: Mastodon's token
    // is revoked and Bluesky's refresh token is gone.
    EXPECT_EQ(mastodon.revokedTokens(), QStringList{token});
    EXPECT_TRUE(bluesky.liveRefreshToken().isEmpty());
    EXPECT_FALSE(stored(u"mastodon"_s));
    EXPECT_FALSE(stored(u"bluesky"_s));
    EXPECT_EQ(run({u"share"_s, u"mastodon"_s, u"--text"_s, status}).code, 1);
}

TEST_F(SocialCliTest, MastodonAndBlueskyRefusalsSayWhyAndExit1)
{
    FakeMastodon mastodon(server);
    FakeBluesky bluesky(server);
    // One command that must fail. The says field is a part of the error output, and what names the
    // case when a check fails.
    struct Case {
        const char* what;
        QStringList words;
        QByteArray input;
        int code;
        QString says;
    };
    // Code 2 goes with options that are missing or belong to the other network, code 1 with a
    // server address, code or password that is refused. The fake's own address passes as loopback,
    // so in the path case it is the "/@me" that is refused.
    const QList<Case> cases = {
        {"no server", {u"login"_s, u"mastodon"_s}, {}, 2, u"--instance"_s},
        {"plain http", {u"login"_s, u"mastodon"_s, u"--instance"_s, u"http://mastodon.example"_s}, {}, 1, u"https"_s},
        {"a path", {u"login"_s, u"mastodon"_s, u"--instance"_s, server.baseUrl() + u"/@me"_s}, {}, 1, u"https"_s},
        {"a wrong code",
         {u"login"_s, u"mastodon"_s, u"--instance"_s, server.baseUrl()},
         "code-999\n",
         1,
         u"The provided authorization grant is invalid."_s},
        {"no handle", {u"login"_s, u"bluesky"_s}, {}, 2, u"--handle"_s},
        {"the handle of the wrong network", {u"login"_s, u"mastodon"_s, u"--handle"_s, u"a.b"_s}, {}, 2, u"--handle"_s},
        {"the account password",
         {u"login"_s, u"bluesky"_s, u"--handle"_s, FakeBluesky::handle, u"--service"_s, server.baseUrl()},
         (FakeBluesky::accountPassword + u'\n').toUtf8(),
         1,
         u"앱 비밀번호가 아닙니다"_s},
        {"a wrong app password",
         {u"login"_s, u"bluesky"_s, u"--handle"_s, FakeBluesky::handle, u"--service"_s, server.baseUrl()},
         "aaaa-bbbb-cccc-dddd\n",
         1,
         u"Invalid identifier or password"_s},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.words, c.input);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
    }
    EXPECT_FALSE(stored(u"mastodon"_s));
    EXPECT_FALSE(stored(u"bluesky"_s));
    // Covers the account password as well: it must not give a session even though it is the right
    // one for the account.
    EXPECT_EQ(bluesky.sessionsCreated(), 0);

    // Signed in, a text over the limit as each network counts it is not sent; a refusal of the
    // server is said as the server said it.
    ASSERT_EQ(run({u"login"_s, u"bluesky"_s, u"--handle"_s, FakeBluesky::handle, u"--service"_s, server.baseUrl()},
                  (FakeBluesky::appPassword + u'\n').toUtf8())
                  .code,
              0);
    // 301 syllables are 903 bytes, far below the limit of 3000, so it is the limit of 300
    // graphemes that stops the text. The next share has exactly 300 and must pass.
    const CliRun tooLong = run({u"share"_s, u"bluesky"_s, u"--text"_s, QString(301, u'가')});
    EXPECT_EQ(tooLong.code, 1);
    EXPECT_TRUE(tooLong.err.contains(u"300"_s)) << tooLong.err.toStdString();
    const CliRun fits = run({u"share"_s, u"bluesky"_s, u"--text"_s, QString(300, u'가')});
    EXPECT_EQ(fits.code, 0) << fits.err.toStdString();
    // Takes the place of the fake's own handler from here on. "hi" is within the limits the
    // program checks, so the refusal can only come from the server, and its message and status
    // must reach the user.
    server.onRequest("POST", "/xrpc/com.atproto.repo.createRecord", [](const FakeHttpRequest&) {
        return cannedAnswer(400, R"({"error":"InvalidRequest","message":"Record/text must be shorter"})");
    });
    const CliRun refused = run({u"share"_s, u"bluesky"_s, u"--text"_s, u"hi"_s});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(u"Record/text must be shorter (상태 400)"_s)) << refused.err.toStdString();
}

TEST_F(SocialCliTest, ComposeCountsLikeTheOpenNetworks)
{
    const QStringList song = {u"--title"_s, u"my song"_s, u"--artist"_s, u"the band"_s, u"--album"_s, u"first"_s};
    // 440 syllables and the link: 497 as Mastodon counts (the link is 23), so the full form.
    const QString lyrics = QString(440, u'가');
    // The sum is 13 for the tag and the opening quote, 440 for the lyrics, 21 for the rest up to
    // the link and 23 for the link, 497 in all. No Mastodon fake runs here, so composing must work
    // without a login or a server's own limits.
    const CliRun mastodon = run(QStringList{u"compose"_s, u"--network"_s, u"mastodon"_s, u"--lyrics"_s, lyrics} + song);
    EXPECT_EQ(mastodon.out, u"#nowplaying \""_s + lyrics + u"\" My Song - The Band https://goo.gl/yolvi\n"_s);
    const CliRun bluesky =
        run(QStringList{u"compose"_s, u"--network"_s, u"bluesky"_s, u"--lyrics"_s, u"la la"_s} + song);
    EXPECT_EQ(bluesky.out, u"#nowplaying \"la la\" My Song - The Band https://goo.gl/yolvi\n"_s);
}
