/*
 * Carries out the compose, login, share and logout commands for six social networks. The public
 * functions look a command up in one table, and its handler checks the arguments, finds the
 * network by name and, except in compose, gets the account object for the network's code. Login
 * and share first ask whether that account is usable; login ends by saving the tokens, and a later
 * share relies on that saved login. Compose only prints a text, built by the same call that share
 * uses when no finished text is given.
 */
#include "cli/SocialCommands.h"

#include <QFileInfo>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/CliText.h"
#include "cli/FileTrack.h"
#include "core/Song.h"
#include "core/CurrentSong.h"
#include "platform/Settings.h"
#include "social/BlueskyAccount.h"
#include "social/FacebookAccount.h"
#include "social/MastodonAccount.h"
#include "social/Me2dayAccount.h"
#include "social/OAuthAccount.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int exitDone = 0;
constexpr int exitFailed = 1;
using CliOutput::exitUsage;

using CliOutput::err;
using CliOutput::out;
using CliOutput::usageError;

int failure(const QString& message)
{
    err(u"yolvi-cli: "_s + message);
    return exitFailed;
}

// One network under its three identities: name is what the user types, title is what the messages
// show, and code selects the account class and is passed on when a status is made.
struct Network {
    QString name;
    QString title;
    int code;
};

const QList<Network>& networks()
{
    // The order of the application's log-out: Twitter, Facebook, Me2day, Yozm, Mastodon, Bluesky.
    static const QList<Network> list = {
        {u"twitter"_s, u"Twitter"_s, SocialTwitter},    {u"facebook"_s, u"Facebook"_s, SocialFacebook},
        {u"me2day"_s, u"Me2day"_s, SocialMe2day},       {u"yozm"_s, u"Yozm"_s, SocialYozm},
        {u"mastodon"_s, u"Mastodon"_s, SocialMastodon}, {u"bluesky"_s, u"Bluesky"_s, SocialBluesky},
    };
    return list;
}

std::optional<Network> networkNamed(const QString& name)
{
    for (const Network& network : networks()) {
        // Only the typed word is lowered, so Twitter and TWITTER both find twitter; the names in
        // the table must therefore stay in lower case.
        if (network.name == name.toLower())
            return network;
    }
    return std::nullopt;
}

// Networks without a case of their own, which in this table are Twitter and Yozm, share the OAuth
// account, which is told the code. login casts the result back to the Mastodon, Bluesky and
// Facebook types, so what is made here must stay in step with those casts.
std::shared_ptr<SocialAccount> accountFor(int code)
{
    switch (code) {
    case SocialFacebook:
        return FacebookAccount::init();
    case SocialMe2day:
        return Me2dayAccount::init();
    case SocialMastodon:
        return MastodonAccount::init();
    case SocialBluesky:
        return BlueskyAccount::init();
    default:
        return OAuthAccount::initForSocial(code);
    }
}

// None means the end of input, while a blank line gives an empty string, so a caller that needs a
// value has to test for both. Trimming removes stray spaces around pasted codes and addresses.
std::optional<QString> readLine()
{
    QTextStream in(stdin);
    QString line;
    if (!in.readLineInto(&line))
        return std::nullopt;
    return line.trimmed();
}

// A line of standard input that a terminal does not show as it is typed (a password).
std::optional<QString> readSecretLine()
{
    termios saved{};
    // Input from a pipe or a file is no terminal: nothing is switched then, and the line is read
    // as it comes.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo is turned off. Line editing stays as it was, so the password can still be
        // corrected and arrives as a whole line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH discards input that has not been read yet, so keys struck before this point do
        // not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<QString> line = readLine();
    if (terminal) {
        // Restored whether or not a line was read, since the terminal would otherwise stay silent
        // after the command ends. The newline that follows replaces the one that Enter did not
        // show.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        out(u"\n"_s);
    }
    return line;
}

// ": what the network answered" when it said something, for the failure messages.
QString answered(const SocialAccount& account)
{
    const QString failure = account.lastFailure();
    return failure.isEmpty() ? QString() : u": "_s + failure;
}

const QString unreadableKeyring =
    CliText::tr("키링을 읽을 수 없습니다 (잠겨 있거나 응답하지 않습니다). 키링을 연 뒤 다시 시도하여 주십시오.");

// Why the account cannot be used now, or none: a service setting that would send its
// credentials over plain http, or a keyring that could not be read.
std::optional<QString> unusable(const SocialAccount& account)
{
    // Tested first, so a setting that rules the account out is reported without asking for the
    // stored login.
    if (const auto setting = account.insecureService())
        return SocialAccount::insecureServiceMessage(*setting);
    if (account.storedLogin() == SocialAccount::StoredLogin::Unreadable)
        return unreadableKeyring;
    return std::nullopt;
}

// The song of the file, of the tags given, or of the player's current track.
std::shared_ptr<Song> songFor(const CliArguments& args, const QStringList& files, QString* problem)
{
    // A file comes before tags, and tags before the player. This lets two commands use one path:
    // compose insists on a file or tags and so never reaches the player, while share does not take
    // the tag options and goes straight from file to player.
    if (!files.isEmpty()) {
        const QString path = files.first();
        if (!QFileInfo(path).isFile()) {
            *problem = CliText::tr("파일을 열 수 없습니다: %1").arg(path);
            return nullptr;
        }
        return Song::fromTrack(std::make_shared<FileTrack>(QFileInfo(path).absoluteFilePath()));
    }
    if (args.has(u"title"_s) || args.has(u"artist"_s) || args.has(u"album"_s))
        return Song::fromTrack(std::make_shared<FileTrack>(FileTrack::Tags{
            args.value(u"title"_s), args.value(u"artist"_s), args.value(u"album"_s), std::nullopt, std::nullopt}));
    std::shared_ptr<Song> song = Song::fromCurrentTrack();
    // A current song without a track id is treated like no song at all, and both come back as
    // null, so callers need only one test.
    if (!song || !song->trackId())
        *problem = CliText::tr("공유할 곡이 없습니다. 파일을 지정하거나 플레이어에서 음악을 재생하여 주십시오.");
    return song && song->trackId() ? song : nullptr;
}

std::optional<QString> shareFormat(const CliArguments& args)
{
    if (const auto format = args.value(u"format"_s))
        return format;
    // Asking contains first tells a setting that is absent from one that is stored but empty: the
    // stored text is returned as it is, and only an absent one gives none, which leaves the format
    // to makeStatusWithFormat.
    if (Settings::contains(u"shareFormat"_s))
        return Settings::value(u"shareFormat"_s).toString();
    return std::nullopt;
}

int compose(const QStringList& words)
{
    const CliArguments args(words, {u"network"_s, u"format"_s, u"lyrics"_s, u"title"_s, u"artist"_s, u"album"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"compose"_s);
    const auto name = args.value(u"network"_s);
    if (!name)
        return usageError(CliText::tr("--network 가 필요합니다 (twitter, yozm, facebook, me2day, mastodon, bluesky)."),
                          u"compose"_s);
    const auto network = networkNamed(*name);
    if (!network)
        return usageError(CliText::tr("알 수 없는 네트워크입니다: %1").arg(*name), u"compose"_s);
    const bool byTags = args.has(u"title"_s) || args.has(u"artist"_s) || args.has(u"album"_s);
    // The two sides must differ: one file and no tag, or tags and no file. With neither, false ==
    // false is rejected, and with both, true == true is.
    if (args.positional().size() > 1 || (args.positional().size() == 1) == byTags)
        return usageError(CliText::tr("FILE 하나, 또는 --title, --artist, --album 을 지정해 주십시오."), u"compose"_s);
    QString problem;
    const auto song = songFor(args, args.positional(), &problem);
    if (!song)
        return failure(problem);
    const auto status =
        SocialAccount::makeStatusWithFormat(shareFormat(args), song, args.value(u"lyrics"_s), network->code);
    if (!status)
        return failure(CliText::tr("글을 만들 수 없습니다 (곡의 제목, 아티스트, 앨범이 필요합니다)."));
    out(*status + u'\n');
    return exitDone;
}

// The order is fixed: the server is set before a token is requested, and the user has to open the
// resulting address before there is a code to type. Saving the tokens is left to login, which does
// so only after this returns exitDone.
int loginToMastodon(MastodonAccount& account, const QString& instance)
{
    if (!account.setServer(instance))
        return failure(account.lastFailure());
    const auto address = account.requestToken();
    if (!address)
        return failure(CliText::tr("Mastodon 에 로그인을 시작할 수 없습니다%1").arg(answered(account)));
    out(CliText::tr("브라우저에서 다음 주소를 열어 로그인하고 허용하여 주십시오:\n%1\n").arg(*address));
    out(CliText::tr("서버가 보여 준 인증 코드를 입력하여 주십시오:\n"));
    const auto code = readLine();
    if (!code || code->isEmpty())
        return failure(CliText::tr("코드가 입력되지 않았습니다."));
    if (!account.accessToken(code))
        return failure(CliText::tr("Mastodon 에 로그인하지 못했습니다%1").arg(answered(account)));
    return exitDone;
}

// Signs in with one call and no browser step, which is why it needs only the handle and a password
// read without echo. An empty service means that --service was not given; which server to use then
// is up to signIn.
int loginToBluesky(BlueskyAccount& account, const QString& handle, const QString& service)
{
    out(CliText::tr("%1 의 앱 비밀번호를 입력하여 주십시오 (계정 비밀번호가 아니라, Bluesky 설정의 앱 비밀번호에서 "
                    "만든 xxxx-xxxx-xxxx-xxxx 입니다. 저장되지 않습니다):\n")
            .arg(handle));
    const auto password = readSecretLine();
    if (!password || password->isEmpty())
        return failure(CliText::tr("앱 비밀번호가 입력되지 않았습니다."));
    if (!account.signIn(handle, *password, service))
        return failure(CliText::tr("Bluesky 에 로그인하지 못했습니다%1").arg(answered(account)));
    return exitDone;
}

int login(const QStringList& words)
{
    const CliArguments args(words, {u"instance"_s, u"handle"_s, u"service"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"login"_s);
    if (args.positional().size() != 1)
        return usageError(
            CliText::tr("네트워크 하나를 지정해 주십시오 (twitter, yozm, facebook, me2day, mastodon, bluesky)."),
            u"login"_s);
    const auto network = networkNamed(args.positional().first());
    if (!network)
        return usageError(CliText::tr("알 수 없는 네트워크입니다: %1").arg(args.positional().first()), u"login"_s);
    // The option checks below come before the account is created, so an option meant for another
    // network, or a required one left out, ends as a usage error.
    const bool mastodon = network->code == SocialMastodon;
    const bool bluesky = network->code == SocialBluesky;
    if (!mastodon && args.has(u"instance"_s))
        return usageError(CliText::tr("--instance 는 mastodon 에만 씁니다."), u"login"_s);
    if (!bluesky && (args.has(u"handle"_s) || args.has(u"service"_s)))
        return usageError(CliText::tr("--handle 과 --service 는 bluesky 에만 씁니다."), u"login"_s);
    if (mastodon && !args.has(u"instance"_s))
        return usageError(CliText::tr("--instance 로 Mastodon 서버의 주소를 지정해 주십시오."), u"login"_s);
    if (bluesky && !args.has(u"handle"_s))
        return usageError(CliText::tr("--handle 로 Bluesky 핸들을 지정해 주십시오."), u"login"_s);
    const auto account = accountFor(network->code);
    // A service named on the command line stands in for the setting.
    if (bluesky && args.has(u"service"_s)) {
        // Only the keyring half of unusable is repeated here. Calling unusable itself would also
        // refuse an insecure service setting, although --service means that setting is not going
        // to be used.
        if (account->storedLogin() == SocialAccount::StoredLogin::Unreadable)
            return failure(unreadableKeyring);
    } else if (const auto problem = unusable(*account)) {
        return failure(*problem);
    }
    bool signedIn = false;
    if (mastodon || bluesky) {
        const auto option = [&](const QString& name) { return args.value(name).value_or(QString()); };
        // The casts are unchecked and rest on accountFor giving a MastodonAccount for
        // SocialMastodon and a BlueskyAccount for SocialBluesky; a change there has to be matched
        // here.
        const int code = mastodon
            ? loginToMastodon(static_cast<MastodonAccount&>(*account), option(u"instance"_s))
            : loginToBluesky(static_cast<BlueskyAccount&>(*account), option(u"handle"_s), option(u"service"_s));
        // The helper has already printed its reason, so its code is passed on without a second
        // message.
        if (code != exitDone)
            return code;
        signedIn = true;
    } else {
        // The remaining networks share one pattern: an address to open in a browser, then an
        // answer on standard input whose meaning differs by network.
        const auto address = account->requestToken();
        if (!address)
            return failure(CliText::tr("%1 에 로그인을 시작할 수 없습니다.").arg(network->title));
        out(CliText::tr("브라우저에서 다음 주소를 열어 로그인하여 주십시오:\n%1\n").arg(*address));
        if (network->code == SocialMe2day) {
            out(CliText::tr("로그인을 허락한 뒤 Enter 를 눌러 주십시오.\n"));
            // What is typed does not matter: the line only marks that the user has allowed the
            // login, and accessToken is then called without a code.
            readLine();
            signedIn = account->accessToken();
        } else if (network->code == SocialFacebook) {
            out(CliText::tr("로그인 후 브라우저가 이동한 주소를 붙여 넣어 주십시오:\n"));
            const auto redirect = readLine();
            // The token is taken from the address the browser was sent to, so no code is typed.
            // StrictMode makes a malformed address an invalid QUrl instead of quietly correcting
            // it. End of input gives none as well and ends in the same message as an address
            // without a token.
            const auto token = redirect ? std::static_pointer_cast<FacebookAccount>(account)->tokenFromRedirect(
                                   QUrl(*redirect, QUrl::StrictMode))
                                        : std::nullopt;
            if (!token)
                return failure(CliText::tr(
                    "주소에 access_token 이 없습니다 (위 주소로 연 로그인 창이 보낸 주소를 붙여 넣어 주십시오)."));
            signedIn = account->accessToken(token);
        } else {
            out(CliText::tr("화면에 나온 PIN 을 입력하여 주십시오:\n"));
            const auto pin = readLine();
            if (!pin || pin->isEmpty())
                return failure(CliText::tr("PIN 이 입력되지 않았습니다."));
            signedIn = account->accessToken(pin);
        }
    }
    if (!signedIn)
        return failure(CliText::tr("%1 에 로그인하지 못했습니다.").arg(network->title));
    // A later share runs as a separate process and depends on the stored login, so a sign-in that
    // cannot be saved counts as a failure even though the network accepted it.
    if (!account->saveUserTokens())
        return failure(CliText::tr("로그인 정보를 저장하지 못했습니다 (키링을 쓸 수 없습니다)."));
    out(CliText::tr("%1 에 로그인되었습니다.\n").arg(network->title));
    return exitDone;
}

int share(const QStringList& words)
{
    const CliArguments args(words, {u"format"_s, u"lyrics"_s, u"text"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"share"_s);
    const QStringList& positional = args.positional();
    if (positional.isEmpty() || positional.size() > 2)
        return usageError(CliText::tr("네트워크와 (선택) FILE 을 지정해 주십시오."), u"share"_s);
    const auto network = networkNamed(positional.first());
    if (!network)
        return usageError(CliText::tr("알 수 없는 네트워크입니다: %1").arg(positional.first()), u"share"_s);
    // --text is a finished status, while --format and --lyrics shape one that is built from a
    // song, so the two ways cannot be mixed.
    if (args.has(u"text"_s) && (args.has(u"format"_s) || args.has(u"lyrics"_s)))
        return usageError(CliText::tr("--text 는 --format, --lyrics 와 함께 쓸 수 없습니다."), u"share"_s);

    const auto account = accountFor(network->code);
    if (const auto problem = unusable(*account))
        return failure(*problem);
    if (!account->verified())
        return failure(CliText::tr("%1 에 로그인되어 있지 않습니다. 먼저 yolvi-cli login %2 을 실행하여 주십시오.")
                           .arg(network->title, network->name));
    std::optional<QString> status = args.value(u"text"_s);
    const QStringList files = positional.mid(1);
    // Facebook and Me2day link their posts to the current song: a file named here is that song.
    if (!status || !files.isEmpty()) {
        QString problem;
        const auto song = songFor(args, files, &problem);
        // A missing song stops the command only when the status has to be built from it; with
        // --text it does not.
        if (!song && !status)
            return failure(problem);
        // This has to come before post, which is given only the text and no song.
        CurrentSong::instance().setSong(song);
        if (!status)
            status =
                SocialAccount::makeStatusWithFormat(shareFormat(args), song, args.value(u"lyrics"_s), network->code);
    }
    if (!status)
        return failure(CliText::tr("글을 만들 수 없습니다 (곡의 제목, 아티스트, 앨범이 필요합니다)."));
    // Checked before posting, so a text that is too long is reported with its own length and the
    // limit. Bluesky limits the bytes as well, so its message adds the UTF-8 size: ten Hangul
    // syllables, for example, take 30 bytes.
    if (!account->statusFits(*status)) {
        const QString bytes =
            network->code == SocialBluesky ? CliText::tr(", %1바이트").arg(status->toUtf8().size()) : QString();
        return failure(CliText::tr("글이 %1 에서 %2자를 넘습니다 (%3자%4).")
                           .arg(network->title)
                           .arg(account->statusLimit())
                           .arg(account->statusLength(*status))
                           .arg(bytes));
    }
    if (!account->post(status))
        return failure(CliText::tr("%1 에 공유하지 못했습니다%2").arg(network->title, answered(*account)));
    // Printed only after the post succeeded, so a script that finds a status on standard output
    // knows that it was accepted.
    out(*status + u'\n');
    return exitDone;
}

int logout(const QStringList& words)
{
    const CliArguments args(words, {}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"logout"_s);
    if (args.positional().size() > 1)
        return usageError(CliText::tr("네트워크는 하나만 지정해 주십시오."), u"logout"_s);
    // A copy of the shared list, so that it can be cut down to the one network named; without a
    // name it keeps all six.
    QList<Network> chosen = networks();
    if (!args.positional().isEmpty()) {
        const auto network = networkNamed(args.positional().first());
        if (!network)
            return usageError(CliText::tr("알 수 없는 네트워크입니다: %1").arg(args.positional().first()), u"logout"_s);
        chosen = {*network};
    }
    QStringList failed;
    bool notEnded = false;
    // A failure does not end the loop: the remaining networks are still logged out, and the titles
    // that failed are gathered for one message at the end.
    for (const Network& network : chosen) {
        const auto account = accountFor(network.code);
        // There are three outcomes: false means that the stored login could not be removed, true
        // with a last failure means that it is gone here but the server did not end it, and true
        // without one means that the logout is complete.
        if (!account->deleteUserTokens()) {
            failed.append(network.title);
        } else if (!account->lastFailure().isEmpty()) {
            // Forgotten here, but the server may still take the token: the user should know.
            err(u"yolvi-cli: "_s
                + CliText::tr("%1 서버가 로그인을 끝내지 않았습니다%2. 로그인 정보는 지웠습니다; 서버의 설정에서 "
                              "Yolvi 의 접근을 취소하여 주십시오.")
                      .arg(network.title, answered(*account)));
            notEnded = true;
        }
    }
    if (!failed.isEmpty())
        return failure(
            CliText::tr(
                "%1 의 로그인 정보를 지우지 못했습니다: 키링을 바꿀 수 없습니다 (잠겨 있거나 응답하지 않습니다).")
                .arg(failed.join(u", "_s)));
    // The loop has already printed this case for each network concerned, so only the exit code is
    // left to give. It still has to differ from success, because the server may go on accepting
    // the token.
    if (notEnded)
        return exitFailed;
    out(CliText::tr("로그아웃이 완료되었습니다.\n"));
    return exitDone;
}

// One row of the command table. The help text sits beside the handler, so a command added as a row
// is found by both public functions at once.
struct SocialCommand {
    QString name;
    QString help;
    std::function<int(const QStringList&)> run;
};

const QList<SocialCommand>& commands()
{
    // Built once, at the first lookup, and kept until the program ends, so the reference handed
    // out stays valid.
    static const QList<SocialCommand> list = {
        {u"compose"_s,
         CliText::tr("사용법: yolvi-cli compose --network twitter|yozm|facebook|me2day|mastodon|bluesky\n"
                     "                       [--format F] [--lyrics TEXT] (FILE | --title T --artist A --album B)\n\n"
                     "공유할 글을 만들어 출력합니다 (형식에 [youtube] 가 있으면 짧은 주소도 받아 옵니다).\n"
                     "형식: --format, 없으면 설정 shareFormat, 그것도 없으면 기본 형식\n"
                     "\"[tag] \\\"[lyrics]\\\" [name] - [artist] [youtube]\". 글을 만들 수 없으면 1 로 끝납니다.\n"),
         compose},
        {u"login"_s,
         CliText::tr(
             "사용법: yolvi-cli login twitter|yozm|facebook|me2day\n"
             "       yolvi-cli login mastodon --instance URL\n"
             "       yolvi-cli login bluesky --handle H [--service URL]\n\n"
             "웹 보기 없이 로그인합니다: 열어야 할 주소를 출력하고, 표준 입력에서 PIN (Twitter, Yozm),\n"
             "로그인 후 이동한 주소 (Facebook), 허락한 뒤의 Enter (Me2day), 또는 서버가 보여 준 인증\n"
             "코드 (Mastodon: URL 의 서버에 Yolvi 를 등록하고 PKCE 로 로그인합니다) 를 읽습니다.\n"
             "Bluesky 는 핸들과 앱 비밀번호 (계정 비밀번호가 아닙니다; 표준 입력에서 읽고 저장하지\n"
             "않습니다) 로 로그인합니다. --service 가 없으면 설정 services/bluesky (기본 https://bsky.social).\n"
             "서버 주소는 https 만 받습니다. 로그인 정보는 키링에 저장됩니다.\n"),
         login},
        {u"share"_s,
         CliText::tr("사용법: yolvi-cli share twitter|yozm|facebook|me2day|mastodon|bluesky [--format F]\n"
                     "                     [--lyrics TEXT] [--text STATUS] [FILE]\n\n"
                     "FILE (없으면 플레이어에서 재생 중인 곡)으로 만든 글, 또는 --text 의 글을 저장된 로그인으로\n"
                     "올립니다. 글의 길이는 네트워크가 세는 대로 셉니다 (Mastodon: 500자, 주소는 23자; Bluesky:\n"
                     "300자와 3000바이트). 로그인되어 있지 않거나 올리지 못하면 네트워크의 답을 출력하고 1 로\n"
                     "끝납니다.\n"),
         share},
        {u"logout"_s,
         CliText::tr("사용법: yolvi-cli logout [twitter|yozm|facebook|me2day|mastodon|bluesky]\n\n"
                     "저장된 로그인 정보를 지웁니다 (네트워크를 지정하지 않으면 여섯 곳 모두). Mastodon 은 토큰을\n"
                     "서버에서 폐기하고, Bluesky 는 세션을 끝냅니다; 서버가 답하지 않으면 그 답을 출력하고\n"
                     "1 로 끝납니다 (로그인 정보는 지워집니다).\n"),
         logout},
    };
    return list;
}

} // namespace

// None means that the word is not one of these commands, which no exit code could express, so a
// caller can tell it from a command that ran and failed. The comparison is exact: unlike a network
// name, Login does not match login.
std::optional<int> SocialCommands::run(const QString& command, const QStringList& words)
{
    for (const SocialCommand& c : commands()) {
        if (c.name == command)
            return c.run(words);
    }
    return std::nullopt;
}

// Uses the same table and the same exact match as run, but only returns the text, so the command
// itself is not started.
std::optional<QString> SocialCommands::help(const QString& command)
{
    for (const SocialCommand& c : commands()) {
        if (c.name == command)
            return c.help;
    }
    return std::nullopt;
}
