// yolvi-cli: the command-line face of Yolvi. The same song records, providers, searches and
// tag writes as the desktop program, without a display. Prints UTF-8; exits 0 on success,
// 1 when nothing was found or a write failed, 2 on a usage error.

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <csignal>
#include <functional>
#include <poll.h>
#include <unistd.h>

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/CliText.h"
#include "cli/FileTrack.h"
#include "cli/LockCommand.h"
#include "cli/PublishCommand.h"
#include "cli/RomanizeCommand.h"
#include "cli/SocialCommands.h"
#include "cli/StatusLinePrinter.h"
#include "cli/TerminalLineFill.h"
#include "core/AudioFileTags.h"
#include "core/Fingerprint.h"
#include "core/LrcFile.h"
#include "core/MprisPlayer.h"
#include "core/PlayerChoice.h"
#include "core/Romanizer.h"
#include "core/Song.h"
#include "follow/NowPlayingFollower.h"
#include "follow/SyncedLyricsLookup.h"
#include "platform/FileName.h"
#include "platform/Http.h"
#include "platform/SystemLog.h"
#include "platform/ImageDecode.h"
#include "platform/Settings.h"
#include "platform/Translation.h"
#include "providers/CandidateSearch.h"
#include "providers/artwork/ArtworkFetch.h"
#include "providers/lyrics/AlsongProvider.h"
#include "search/SearchTerms.h"
#include "search/SongMatch.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int exitFound = 0;
// Also the code for input that cannot be opened, is too large or is refused, not just for an empty
// result.
constexpr int exitNotFound = 1;
using CliOutput::exitUsage;

// Largest input read for a write: lyrics are text, far below this; a picture may be as large as
// one the network would accept.
constexpr qint64 maxLyricsBytes = 1024 * 1024;
constexpr qint64 maxImageBytes = Http::maxBodyBytes;

using CliOutput::err;
using CliOutput::out;
using CliOutput::usageError;

// Marked for translation here but translated in main, when it is printed: the constant exists
// before main has installed a translator. The source text is the key to its translation, so an
// edit here needs the translations updated too.
const char* const programHelp = QT_TRANSLATE_NOOP("CliText", R"(사용법: yolvi-cli <명령> [옵션...]

Yolvi의 싱크 가사와 검색을 터미널에서 씁니다. 설정은 데스크톱 프로그램과 같은 파일을
씁니다 (YOLVI_CONFIG 로 다른 파일을 지정할 수 있습니다).

명령:
  fingerprint [--bytes N] FILE     오디오 파일의 지문 (MD5, 32자리 16진수)
  normalize --options K TEXT       검색어 정규화
  match ...                        후보의 정확도 (0 이면 거부)
  synced FILE [--lrc | --json]     싱크 가사 찾기 (--save: FILE 옆의 .lrc 파일로 저장)
  search lyrics|artwork ...        모든 가사 또는 앨범 아트 제공자에서 동시에 검색
  write-lyrics FILE [TEXTFILE]     가사를 파일의 태그에 저장 (없으면 표준 입력)
  write-artwork FILE IMAGE         앨범 아트를 파일의 태그에 저장
  now [--follow [--format F]]      플레이어에서 재생 중인 곡 (--follow: 가사를 따라감)
  players                          버스의 플레이어 목록 (따라가는 플레이어에 *)
  lock, unlock                     실행 중인 창을 잠금 (클릭 통과) 또는 잠금 풀기
  publish FILE [LRC]               싱크 가사를 LRCLIB 에 게시 (보낼 내용을 보여 주고 확인)
  romanize [--language L] [TEXT]   가사 줄의 로마자 읽기 (한국어, 일본어, 중국어, 키릴 문자, ...)
  compose --network N ...          공유할 글 만들기 (twitter, yozm, facebook, me2day, mastodon, bluesky)
  login NETWORK                    공유할 네트워크에 로그인
  share NETWORK [FILE] ...         재생 중인 곡이나 FILE 을 공유
  logout [NETWORK]                 저장된 로그인 정보 지우기

  --help                           이 도움말 (명령 뒤에 쓰면 그 명령의 도움말)
  --version                        버전

종료 코드: 0 성공, 1 찾지 못함 또는 저장이나 게시 실패, 2 사용법 오류.
)");

// One entry of the table that main searches by name. The help is already translated when the table
// is built; run gets the words after the command's name, and what it returns becomes the program's
// exit code.
struct Command {
    QString name;
    QString help;
    std::function<int(const QStringList&)> run;
};

// ---- shared pieces -------------------------------------------------------------------------

std::shared_ptr<Song> songForFile(const QString& path)
{
    // Wraps the file as a track, so that it goes through the same Song code as other tracks. Both
    // callers test the path with FileName::isFile first and report a bad one themselves.
    return Song::fromTrack(std::make_shared<FileTrack>(FileName::absolute(path)));
}

// The whole of an opened input, or none when it holds more than limit bytes (read no further
// than that, so an endless or huge input costs nothing) or cannot be read.
std::optional<QByteArray> readBounded(QFile& source, qint64 limit, bool* tooLarge)
{
    *tooLarge = false;
    // Collects chunks of up to 64 KiB and tests the size before appending, so this buffer does not
    // grow past the limit. An input of exactly limit bytes is accepted: with full chunks, the 1
    // MiB for lyrics holds 16 of them, and one more byte is refused.
    QByteArray bytes;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(chunk.data(), chunk.size());
        if (got < 0)
            return std::nullopt;
        // Zero means the end of the input. An empty input thus gives an empty array, not none, and
        // write-lyrics answers the two with different messages.
        if (got == 0)
            return bytes;
        if (bytes.size() + got > limit) {
            *tooLarge = true;
            return std::nullopt;
        }
        bytes.append(chunk.constData(), got);
    }
}

// Whole MiB, rounded down: 1048576 gives "1 MiB", but 1572864 would give "1 MiB" as well. A limit
// shown with it should be a multiple of a MiB, or the message names a smaller one than the code
// applies.
QString sizeText(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + u" MiB"_s;
}

// None becomes a JSON null rather than an empty string, so a reader of the output can tell an
// unknown value from an empty one.
QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The whole text must be a decimal number that fits an int: "12x", an empty text and "3000000000"
// give none, which the callers turn into a usage error.
std::optional<int> parseInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// ---- subcommands ---------------------------------------------------------------------------

int fingerprint(const QStringList& words)
{
    // The first list names the options that take a value, the second the flags that are just
    // present or not. The commands below build their arguments in the same way and test error()
    // before they use anything else from them.
    const CliArguments args(words, {u"bytes"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"fingerprint"_s);
    if (args.positional().size() != 1)
        return usageError(CliText::tr("파일 하나를 지정해 주십시오."), u"fingerprint"_s);
    // The default is the Alsong provider's own constant, so the command and the provider cannot
    // drift apart. The command's help text repeats it as the number 163840 and has to change along
    // with it.
    int bytes = AlsongProvider::fingerprintBytes;
    if (const auto value = args.value(u"bytes"_s)) {
        const auto parsed = parseInt(*value);
        if (!parsed || *parsed <= 0)
            return usageError(CliText::tr("--bytes 는 양의 정수여야 합니다."), u"fingerprint"_s);
        bytes = *parsed;
    }
    // fromLocalFile rather than a URL parsed from text: a "#" or "%" in a file name stays part of
    // the name.
    const QString path = FileName::absolute(args.positional().first());
    const auto digest = Fingerprint::md5OfFile(QUrl::fromLocalFile(path), bytes);
    // Ends without a message, as the command's help announces; the exit code alone tells a script
    // that there is no fingerprint.
    if (!digest)
        return exitNotFound;
    out(*digest + u'\n');
    return exitFound;
}

int normalize(const QStringList& words)
{
    const CliArguments args(words, {u"options"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"normalize"_s);
    const auto options = args.value(u"options"_s);
    if (!options)
        return usageError(CliText::tr("--options K 가 필요합니다."), u"normalize"_s);
    const auto k = parseInt(*options);
    // K is a sum of the four values in the command's help, so 1 + 2 + 4 + 8 = 15 is the largest.
    // 6, for example, asks for 2 and 4 together, and 0 for none of them.
    if (!k || *k < 0 || *k > 15)
        return usageError(CliText::tr("--options 는 0 에서 15 사이의 정수여야 합니다."), u"normalize"_s);
    if (args.positional().size() != 1)
        return usageError(CliText::tr("TEXT 하나를 지정해 주십시오."), u"normalize"_s);
    // A text without a normalized form prints an empty line and still counts as success, so a call
    // that passed the checks above gives a line in either case.
    out(SearchTerms::normalized(args.positional().first(), *k).value_or(QString()) + u'\n');
    return exitFound;
}

int match(const QStringList& words)
{
    const CliArguments args(words,
                            {u"title"_s, u"artist"_s, u"album"_s, u"album-artist"_s, u"candidate-name"_s,
                             u"candidate-album"_s, u"candidate-artist"_s},
                            {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"match"_s);
    if (!args.positional().isEmpty())
        return usageError(CliText::tr("알 수 없는 인자입니다: %1").arg(args.positional().first()), u"match"_s);
    if (!args.has(u"title"_s) || !args.has(u"artist"_s) || !args.has(u"candidate-artist"_s))
        return usageError(CliText::tr("--title, --artist, --candidate-artist 가 필요합니다."), u"match"_s);
    // Equal means both given or neither given, and both cases are refused: the candidate is
    // described by a name or by an album, exactly one of them.
    if (args.has(u"candidate-name"_s) == args.has(u"candidate-album"_s))
        return usageError(CliText::tr("--candidate-name 과 --candidate-album 중 하나만 지정해 주십시오."), u"match"_s);

    // The song is filled from the options alone, without a file or a player. An option that was
    // not given is passed on as none, not as an empty string; the same holds for the one of the
    // candidate's name and album that was left out.
    Song song;
    song.setName(args.value(u"title"_s));
    song.setArtist(args.value(u"artist"_s));
    song.setAlbum(args.value(u"album"_s));
    song.setAlbumArtist(args.value(u"album-artist"_s));
    Candidate candidate;
    candidate.name = args.value(u"candidate-name"_s);
    candidate.album = args.value(u"candidate-album"_s);
    candidate.artist = args.value(u"candidate-artist"_s);
    out(QString::number(SongMatch::accuracy(song, candidate)) + u'\n');
    return exitFound;
}

int synced(const QStringList& words)
{
    const CliArguments args(words, {}, {u"lrc"_s, u"json"_s, u"save"_s, u"force"_s, u"refresh"_s, u"wrong"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"synced"_s);
    if (args.positional().size() != 1)
        return usageError(CliText::tr("파일 하나를 지정해 주십시오."), u"synced"_s);
    if (args.has(u"lrc"_s) && args.has(u"json"_s))
        return usageError(CliText::tr("--lrc 와 --json 은 함께 쓸 수 없습니다."), u"synced"_s);
    if (args.has(u"save"_s) && args.has(u"json"_s))
        return usageError(CliText::tr("--save 는 LRC 형식만 저장합니다: --json 과 함께 쓸 수 없습니다."), u"synced"_s);
    if (args.has(u"force"_s) && !args.has(u"save"_s))
        return usageError(CliText::tr("--force 는 --save 와 함께만 씁니다."), u"synced"_s);
    const QString path = args.positional().first();
    // Tested before the lookup, so that a mistyped path gets its own message instead of the one
    // for lyrics that were not found.
    if (!FileName::isFile(path)) {
        err(CliText::tr("yolvi-cli: 파일을 열 수 없습니다: %1").arg(path));
        return exitNotFound;
    }
    // What the window only logs about the lookup (a lyrics file or answer refused, and why) is
    // said on standard error.
    SystemLog::setSink([](const QString& line) { err(u"yolvi-cli: "_s + line); });
    const std::shared_ptr<Song> song = songForFile(path);
    const SyncedLyricsLookup lookup;
    const auto cache = args.has(u"refresh"_s) ? SyncedLyricsLookup::Cache::Refresh : SyncedLyricsLookup::Cache::Use;
    // The cache choice made from --refresh applies to this lookup. The one after --wrong runs with
    // find's default arguments.
    auto result = lookup.find(song, SyncedLyricsLookup::Reach::Everything, cache);
    // A record that says the piece is instrumental is not marked as wrong. With --wrong, such a
    // record, or no result at all, goes on to the messages further down.
    if (args.has(u"wrong"_s) && result && !result->instrumental.value_or(false)) {
        // "These are wrong": what the lookup gives is remembered as wrong for the file, and the
        // next source's lines (or none) are the answer.
        if (!SyncedLyricsLookup::reject(*song, *result)) {
            // This way out removes the sink too, as the normal path does after its last lookup: it
            // is there for what the lookup logs, not for the rest of the program.
            SystemLog::setSink({});
            err(CliText::tr("yolvi-cli: 잘못된 가사로 표시할 수 없습니다."));
            return exitNotFound;
        }
        // Has to come before the next lookup, which replaces result and with it the name of the
        // source that was just rejected.
        err(CliText::tr("yolvi-cli: 잘못된 가사로 표시했습니다 (%1).").arg(result->source.value_or(QString())));
        result = lookup.find(song);
    }
    SystemLog::setSink({});
    if (!result) {
        err(CliText::tr("싱크 가사를 찾을 수 없습니다."));
        return exitNotFound;
    }
    // An instrumental is an answer of the lookup, but there are no lines to print: it gets its own
    // message and the same exit code as nothing found.
    if (result->instrumental.value_or(false)) {
        err(CliText::tr("가사가 없는 연주곡입니다."));
        return exitNotFound;
    }
    if (args.has(u"json"_s)) {
        QJsonArray array;
        // Lists the record does not have become empty ones. Without times or texts the loop below
        // does not run and "lines" is an empty array; words and translations may be shorter than
        // the texts, which is why their index is tested for each line.
        const QList<float> sync = result->sync.value_or(QList<float>());
        const QStringList texts = result->lyricsArray.value_or(QStringList());
        const QList<QList<LyricWord>> lineWords = result->words.value_or(QList<QList<LyricWord>>());
        const QStringList translations = result->translations.value_or(QStringList());
        const Romanizer romanizer;
        // Taken once from the whole record and used for each line, because a line alone may not
        // show its language: one written in Chinese characters only could be Chinese or Japanese.
        const Romanizer::Language language = Romanizer::languageOfRecord(*result);
        // Leaves out the first two and the last two entries: with 10 entries it takes the indexes
        // 2 to 7, and with fewer than five it takes none. The smaller of the two sizes is the
        // bound, so that both at() calls stay in range when the lists differ in length.
        for (qsizetype i = 2; i + 2 < std::min(sync.size(), texts.size()); ++i) {
            const double time = double(sync.at(i));
            QJsonObject line{{u"time"_s, time}, {u"text"_s, texts.at(i)}};
            if (i < lineWords.size() && !lineWords.at(i).isEmpty()) {
                // Each word with its own time; a last word without text is when the line ends.
                QJsonArray wordArray;
                // A word's start counts from the start of its line, while the JSON gives seconds
                // from the start of the song, so the two are added: a line at 12.5 with a word at
                // 0.75 gives 13.25.
                for (const LyricWord& word : lineWords.at(i)) {
                    if (word.text.isEmpty())
                        line.insert(u"end"_s, time + double(word.start));
                    else
                        wordArray.append(QJsonObject{{u"time"_s, time + double(word.start)}, {u"text"_s, word.text}});
                }
                // The array can be empty, when the line's only entry is the one that marks its
                // end.
                line.insert(u"words"_s, wordArray);
            }
            // Translation and romanization are left out when there is none, unlike title, artist
            // and album below, which stay in the object as null.
            if (i < translations.size() && !translations.at(i).isEmpty())
                line.insert(u"translation"_s, translations.at(i));
            if (const std::optional<QString> reading = romanizer.romanize(texts.at(i), language))
                line.insert(u"romanization"_s, *reading);
            array.append(line);
        }
        const QJsonObject object{{u"title"_s, optionalText(result->name)},
                                 {u"artist"_s, optionalText(result->artist)},
                                 {u"album"_s, optionalText(result->album)},
                                 {u"lines"_s, array}};
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return exitFound;
    }
    // --lrc itself is not looked at here, because LRC is the default; the flag matters just for
    // the check above that refuses it together with --json.
    const QString text = LrcFile::format(*result);
    if (!args.has(u"save"_s)) {
        out(text);
        return exitFound;
    }
    QString target, reason;
    // saveSidecar fills target and reason, which the messages below use. There is no default
    // branch: the outcomes are named one by one, and Failed leaves the switch for the error
    // message after it.
    switch (LrcFile::saveSidecar(FileName::absolute(path), text, args.has(u"force"_s), target, reason)) {
    case LrcFile::Saved::Written:
        out(CliText::tr("LRC 파일을 저장했습니다: %1\n").arg(target));
        return exitFound;
    case LrcFile::Saved::AlreadyThere:
        err(CliText::tr("yolvi-cli: LRC 파일이 이미 있습니다 (덮어쓰려면 --force): %1").arg(target));
        return exitNotFound;
    case LrcFile::Saved::Failed:
        break;
    }
    err(CliText::tr("yolvi-cli: LRC 파일을 저장할 수 없습니다: %1: %2").arg(target, reason));
    return exitNotFound;
}

// The record's key for the id of its provider, as each provider names it.
QString sourceIdKey(const std::optional<QString>& source)
{
    static const QHash<QString, QString> keys = {
        {u"Gasazip"_s, u"gasazipID"_s},       {u"Utamap"_s, u"utamapID"_s},   {u"Bugs"_s, u"bugsID"_s},
        {u"Coverholic"_s, u"coverholicID"_s}, {u"ManiaDB"_s, u"maniaDBID"_s},
    };
    // A provider that is not in the table, like a record without a source, gets the general key,
    // so a new provider's id still reaches the JSON without an entry here.
    return keys.value(source.value_or(QString()), u"sourceId"_s);
}

QJsonObject candidateJson(const Candidate& r)
{
    QJsonObject o;
    // Source and accuracy are in each object, as null when unknown. The fields after them are
    // inserted when they have a value, so a reader must expect those keys to be absent.
    o.insert(u"source"_s, optionalText(r.source));
    o.insert(u"accuracy"_s, r.accuracy ? QJsonValue(*r.accuracy) : QJsonValue(QJsonValue::Null));
    // Pairs rather than fixed inserts, because the key of the last one depends on the provider: an
    // id from Bugs is stored under "bugsID".
    const QList<QPair<QString, std::optional<QString>>> texts = {
        {u"name"_s, r.name},
        {u"artist"_s, r.artist},
        {u"album"_s, r.album},
        {u"lyricsString"_s, r.lyricsString},
        {sourceIdKey(r.source), r.sourceId},
    };
    for (const auto& [key, value] : texts)
        if (value)
            o.insert(key, *value);
    if (r.sync) {
        QJsonArray sync;
        for (float t : *r.sync)
            sync.append(double(t));
        // The whole list goes out, without leaving out entries at both ends as the synced command
        // does; the same holds for lyricsArray, so the indexes of the two are still those of the
        // record.
        o.insert(u"sync"_s, sync);
    }
    if (r.lyricsArray)
        o.insert(u"lyricsArray"_s, QJsonArray::fromStringList(*r.lyricsArray));
    // Gives the size of the picture, not its bytes. The bytes of the best candidate can be had
    // with --save.
    if (r.artwork)
        o.insert(u"artwork"_s, QJsonObject{{u"width"_s, r.artwork->width()}, {u"height"_s, r.artwork->height()}});
    return o;
}

// Every provider of the kind at once, the candidates ranked best first. With verbose, one line
// per provider on standard error as each ends: its name, accepted, rejected or failed, and why (in
// the language in use).
QList<Candidate> searchCandidates(const std::shared_ptr<Song>& song, bool lyrics, bool verbose)
{
    // Without verbose both callbacks stay empty and standard error gets no lines about single
    // providers.
    CandidateSearch::Listener listener;
    if (verbose) {
        listener.found = [](const Candidate& candidate, const QList<Candidate>&) {
            err(u"%1\t%2\t%3"_s.arg(candidate.source.value_or(u"-"_s), CliText::tr("채택"),
                                    CliText::tr("정확도 %1").arg(candidate.accuracy.value_or(0))));
        };
        // Refusals and breakdowns arrive through this one callback, and the reason text is what
        // tells them apart. A provider that words a refusal so that isRejection does not know it
        // would be listed as failed.
        listener.failed = [](const QString& provider, const QString& reason) {
            // The three texts go into one arg call, which replaces the places in a single pass.
            // With chained calls, a "%3" inside a provider's reason would be taken for a place to
            // fill.
            err(u"%1\t%2\t%3"_s.arg(provider, Provider::isRejection(reason) ? CliText::tr("거부") : CliText::tr("실패"),
                                    reason));
        };
    }
    return CandidateSearch::find(song, lyrics ? CandidateSearch::Kind::Lyrics : CandidateSearch::Kind::Artwork,
                                 std::move(listener));
}

int search(const QStringList& words)
{
    const CliArguments args(words, {u"title"_s, u"artist"_s, u"album"_s, u"album-artist"_s, u"save"_s},
                            {u"json"_s, u"verbose"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"search"_s);
    const QStringList& positional = args.positional();
    if (positional.isEmpty() || (positional.first() != u"lyrics"_s && positional.first() != u"artwork"_s))
        return usageError(CliText::tr("lyrics 또는 artwork 를 지정해 주십시오."), u"search"_s);
    const bool lyrics = positional.first() == u"lyrics"_s;
    // Album and album artist do not count here, as they cannot describe a song alone; the branches
    // below refuse them without a title and an artist.
    const bool byTags = args.has(u"title"_s) || args.has(u"artist"_s);
    std::shared_ptr<Song> song;
    // The two forms do not mix: a file without any tag option, or title and artist without a file.
    // A file given with --album, for example, fits neither branch and ends in the usage error.
    if (positional.size() == 2 && !byTags && !args.has(u"album"_s) && !args.has(u"album-artist"_s)) {
        if (!FileName::isFile(positional.at(1))) {
            err(CliText::tr("yolvi-cli: 파일을 열 수 없습니다: %1").arg(positional.at(1)));
            return exitNotFound;
        }
        song = songForFile(positional.at(1));
    } else if (positional.size() == 1 && args.has(u"title"_s) && args.has(u"artist"_s)) {
        // The options travel in the same FileTrack type as a file's tags, so nothing after this
        // point has to know which of the two forms was used.
        song = Song::fromTrack(std::make_shared<FileTrack>(
            FileTrack::Tags{args.value(u"title"_s), args.value(u"artist"_s), args.value(u"album"_s),
                            args.value(u"album-artist"_s), std::nullopt}));
    } else {
        return usageError(CliText::tr("FILE 하나, 또는 --title 과 --artist 를 지정해 주십시오."), u"search"_s);
    }
    // A cover search needs an album or a title to look for. A lyrics search is let through with
    // whatever the song holds.
    if (!song || (!lyrics && !song->album() && !song->name())) {
        err(CliText::tr("yolvi-cli: 검색할 곡 정보가 없습니다."));
        return exitNotFound;
    }

    const QList<Candidate> candidates = searchCandidates(song, lyrics, args.has(u"verbose"_s));
    // After this the list has at least one candidate, which the calls of first() below rely on.
    if (candidates.isEmpty()) {
        err(lyrics ? CliText::tr("가사를 찾을 수 없습니다.") : CliText::tr("앨범 아트를 찾을 수 없습니다."));
        return exitNotFound;
    }

    if (args.has(u"json"_s)) {
        QJsonArray array;
        for (const Candidate& r : candidates)
            array.append(candidateJson(r));
        out(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)));
    } else {
        // A missing value keeps its place, as "-" for the source, 0 for the accuracy and an empty
        // text for the others, so the tab-separated columns do not shift.
        for (const Candidate& r : candidates)
            out(QStringList{r.source.value_or(u"-"_s), QString::number(r.accuracy.value_or(0)),
                            r.name.value_or(QString()), r.artist.value_or(QString()), r.album.value_or(QString())}
                    .join(u'\t')
                + u'\n');
        if (lyrics && candidates.first().lyricsString)
            out(u"\n"_s + *candidates.first().lyricsString + u'\n');
    }

    // Saving comes after printing: when it fails, the candidates are already on standard output
    // and the exit code is 1 all the same.
    if (const auto savePath = args.value(u"save"_s)) {
        const Candidate& best = candidates.first();
        // A cover is saved as it was fetched (a complete JPEG), whatever the extension says.
        const std::optional<QByteArray> bytes =
            lyrics ? std::optional(best.lyricsString.value_or(QString()).toUtf8()) : best.artworkBytes;
        QFile file;
        // The order of the tests matters. Without a cover to save, the condition ends before open,
        // which would already have emptied an existing file. The flush brings buffered bytes out
        // while an error, such as a full disk, can still change the exit code.
        if (!bytes || !FileName::open(file, *savePath, QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()
            || !file.flush()) {
            err(CliText::tr("yolvi-cli: 저장할 수 없습니다: %1").arg(*savePath));
            return exitNotFound;
        }
    }
    return exitFound;
}

int writeLyrics(const QStringList& words)
{
    const CliArguments args(words, {}, {u"clear"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"write-lyrics"_s);
    const bool clear = args.has(u"clear"_s);
    // With --clear a second word is refused rather than ignored, because it would look like a text
    // file to be written.
    if (args.positional().isEmpty() || args.positional().size() > (clear ? 1 : 2))
        return usageError(clear ? CliText::tr("--clear 에는 FILE 하나만 지정해 주십시오.")
                                : CliText::tr("FILE 과 (선택) TEXTFILE 을 지정해 주십시오."),
                          u"write-lyrics"_s);
    // Stays empty with --clear, and that empty text is what the write at the end receives. Without
    // --clear, blank text is turned away before it gets there.
    QString lyrics;
    if (!clear) {
        QFile source;
        bool opened = false;
        if (args.positional().size() == 2 && args.positional().at(1) != u"-"_s)
            opened = FileName::open(source, args.positional().at(1), QIODevice::ReadOnly);
        else
            opened = source.open(stdin, QIODevice::ReadOnly);
        bool tooLarge = false;
        const std::optional<QByteArray> read = opened ? readBounded(source, maxLyricsBytes, &tooLarge) : std::nullopt;
        // Has to be tested before read, which is none in this case too and would lead to the
        // message about an unreadable file.
        if (tooLarge) {
            err(CliText::tr("yolvi-cli: 가사가 너무 깁니다 (최대 %1).").arg(sizeText(maxLyricsBytes)));
            return exitNotFound;
        }
        // Two failures meet here. When the input did not open, the reason is taken from errno;
        // when it opened but the reading failed, from the QFile.
        if (!read) {
            err(CliText::tr("yolvi-cli: 가사 파일을 읽을 수 없습니다: %1")
                    .arg(opened ? source.errorString() : QString::fromLocal8Bit(std::strerror(errno))));
            return exitNotFound;
        }
        // A byte-order mark says only that the text is UTF-8; it is not part of the lyrics.
        QByteArray bytes = *read;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        lyrics = QString::fromUtf8(bytes);
        // fromUtf8 puts U+FFFD in the place of bytes it cannot decode, so invalid input does not
        // encode back to the same bytes: a lone FF comes back as EF BF BD. The byte-order mark had
        // to be removed before this, since fromUtf8 drops it and valid text would then fail the
        // comparison.
        if (lyrics.toUtf8() != bytes) {
            err(CliText::tr("yolvi-cli: 가사는 UTF-8 텍스트여야 합니다."));
            return exitNotFound;
        }
        // Comes after the comparison, which needs the text exactly as it was read. A carriage
        // return without a newline after it stays in the lyrics.
        lyrics.replace(u"\r\n"_s, u"\n"_s);
        // Empty input is far more often a mistake (a pipe that produced nothing) than a wish to
        // delete the lyrics, which --clear says plainly.
        if (lyrics.trimmed().isEmpty()) {
            err(CliText::tr("yolvi-cli: 가사가 비어 있습니다. 가사를 지우려면 --clear 를 쓰십시오."));
            return exitNotFound;
        }
    }
    QString reason;
    if (!AudioFileTags::writeLyrics(FileName::absolute(args.positional().first()), lyrics, &reason)) {
        err(CliText::tr("yolvi-cli: 가사를 저장할 수 없습니다: %1").arg(reason));
        return exitNotFound;
    }
    return exitFound;
}

int writeArtwork(const QStringList& words)
{
    const CliArguments args(words, {}, {u"append"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"write-artwork"_s);
    if (args.positional().size() != 2)
        return usageError(CliText::tr("FILE 과 IMAGE 를 지정해 주십시오."), u"write-artwork"_s);
    QFile imageFile;
    if (!FileName::open(imageFile, args.positional().at(1), QIODevice::ReadOnly)) {
        err(CliText::tr("yolvi-cli: 그림 파일을 읽을 수 없습니다: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return exitNotFound;
    }
    bool tooLarge = false;
    const std::optional<QByteArray> read = readBounded(imageFile, maxImageBytes, &tooLarge);
    // As for lyrics, the size is tested first, so that a picture over the limit is not reported as
    // an unreadable one.
    if (tooLarge) {
        err(CliText::tr("yolvi-cli: 그림 파일이 너무 큽니다 (최대 %1).").arg(sizeText(maxImageBytes)));
        return exitNotFound;
    }
    // A read error is turned into empty bytes, so it ends in the message for a file that cannot be
    // read as a picture.
    const QByteArray bytes = read.value_or(QByteArray());
    // Judged by the first two bytes, not by the file's extension, so a JPEG under another name
    // goes through the check for a complete file too.
    const bool jpeg = bytes.startsWith("\xFF\xD8");
    // The decoder fills a cut-off JPEG with grey and calls it a picture: such a file is refused
    // here as a download that broke off is.
    const auto image = jpeg && !ArtworkFetch::isCompleteJpeg(bytes) ? std::nullopt : ImageDecode::decode(bytes);
    if (!image) {
        err(CliText::tr("yolvi-cli: 그림으로 읽을 수 없는 파일입니다: %1").arg(args.positional().at(1)));
        return exitNotFound;
    }
    const QString audioPath = FileName::absolute(args.positional().first());
    FileTrack track(audioPath);
    // None means the audio file could not be read, while 0 is a file without pictures and goes on.
    // The count is also the index just past the last picture: with two pictures, --append writes
    // at index 2, and without it index 0 is written.
    const auto count = track.artworkCount();
    if (!count) {
        err(CliText::tr("yolvi-cli: 오디오 파일을 열 수 없습니다: %1").arg(args.positional().first()));
        return exitNotFound;
    }
    // Like the search panel: replace the first picture, or add one with --append.
    const int index = args.has(u"append"_s) ? *count : 0;
    // JPEG and PNG files are stored as they are; other pictures are encoded.
    QString reason;
    if (!AudioFileTags::writeArtwork(audioPath, index, {image, bytes}, &reason)) {
        err(CliText::tr("yolvi-cli: 앨범 아트를 저장할 수 없습니다: %1").arg(reason));
        return exitNotFound;
    }
    return exitFound;
}

QString trackText(const QString& busName, const std::optional<QString>& artist, const std::optional<QString>& name,
                  const std::optional<QString>& album, const std::optional<QUrl>& location)
{
    // One arg call fills the five places in a single pass, so a "%" in a title or a path is left
    // as it is. A missing value leaves its label with nothing after it, and toLocalFile gives an
    // empty text for a location that is not a local file, such as a web stream.
    return CliText::tr("플레이어: %1\n아티스트: %2\n제목: %3\n앨범: %4\n파일: %5\n")
        .arg(busName, artist.value_or(QString()), name.value_or(QString()), album.value_or(QString()),
             location ? location->toLocalFile() : QString());
}

// Prints what the follower reports: each new track, then its lines whenever they change; the
// prompts and "not found" once each until something else is printed. Called on the follower's
// worker, the only thread that prints while following; in a terminal (fill), through the fill
// of the line being sung.
class FollowPrinter : public NowPlayingListener {
public:
    // Owns neither pointer; both must outlive the printer. mpris is null when the player is not an
    // MPRIS one, and fill is null when sungStyle gave no style for the output.
    FollowPrinter(MprisPlayer* mpris, TerminalLineFill* fill)
        : mpris_(mpris)
        , fill_(fill)
    {
    }

    // The timing offset that the first track followed gets (and keeps, as the window's would).
    void setFirstOffset(NowPlayingFollower* follower, std::optional<int> milliseconds)
    {
        // Separate from the constructor because the follower is built with the printer and so
        // comes after it. Must be called before the follower starts: songChanged reads both fields
        // on the worker, without a lock.
        follower_ = follower;
        firstOffset_ = milliseconds;
    }

    void songChanged(const std::shared_ptr<Song>& song) override
    {
        // exchange empties firstOffset_ as it reads it, so the offset goes to the first track
        // alone: with --offset 300, the second track is not given the 300.
        if (follower_ && firstOffset_)
            follower_->setOffsetMs(*std::exchange(firstOffset_, std::nullopt));
        // A blank line between two tracks, but none before the first.
        if (printedAny_)
            print(u"\n"_s);
        printedAny_ = true;
        // A new track may deserve the same notice as the last one. Without this, a second song in
        // a row without lyrics would print its heading and no "not found" line.
        lastNotice_.clear();
        print(trackText(mpris_ ? mpris_->busName() : QString(), song->artist(), song->name(), song->album(),
                        song->location()));
    }

    void show(const QString& infoText1, const QString& infoText2, const QString& infoText3, Shown what) override
    {
        switch (what) {
        case Shown::Lines:
            lastNotice_.clear();
            // current_ was stored by showCurrentLine and may belong to another line, so its text
            // is compared first. If it does not match, the line is printed without filling, since
            // the words and the clock would be those of the wrong one. Both branches print the
            // same layout.
            if (fill_ && current_ && current_->text == infoText2)
                fill_->printLine(u"\n%1\n"_s.arg(infoText1), u"> "_s, *current_,
                                 u"%1%2\n"_s.arg(extrasOf(infoText2), infoText3));
            else
                print(u"\n%1\n> %2\n%3%4\n"_s.arg(infoText1, infoText2, extrasOf(infoText2), infoText3));
            return;
        case Shown::Offset:
            // Not through print, which would end the filling of the line above; printBelow counts
            // the new row and lets the line go on.
            if (fill_)
                fill_->printBelow(infoText3 + u'\n');
            else
                out(infoText3 + u'\n');
            return;
        case Shown::PlayerAbsent:
        case Shown::PlayerStopped:
        case Shown::NotFound:
            if (infoText3 != lastNotice_)
                print(infoText3 + u'\n');
            lastNotice_ = infoText3;
            return;
        case Shown::Offline: {
            // Two labels' worth in the window; one line here.
            const QString notice = infoText2 + u' ' + infoText3;
            if (notice != lastNotice_)
                print(notice + u'\n');
            lastNotice_ = notice;
            return;
        }
        // Nothing is printed for these: songChanged has already written the track's heading, and
        // the lyrics arrive later as Lines.
        case Shown::Loading:
        case Shown::Album:
        case Shown::TitleCard:
            return;
        }
    }

    void showCurrentLine(const CurrentLine& line) override
    {
        // Kept for show, which takes the words, translation and reading from here, so it has to
        // arrive before the Lines report it belongs to. The clock is passed on at once, for a
        // pause or a seek in the middle of a line.
        current_ = line;
        if (fill_)
            fill_->setClock(line);
    }

private:
    void print(const QString& text)
    {
        // With a fill, text must go through it: its lock keeps the output apart from what its own
        // thread draws, and it has to learn that the cursor has moved away from the line it was
        // filling.
        if (fill_)
            fill_->print(text);
        else
            out(text);
    }

    // Under the line being sung, as the window shows them: its translation and its Latin reading
    // (or the reading in the translation's place), each on a line of its own after "  ", as the
    // settings "showTranslation", "showRomanization" and "romanizationInstead" say.
    QString extrasOf(const QString& line) const
    {
        // The stored line must be the one being printed, or another line's translation would
        // appear under it.
        if (!current_ || current_->text != line)
            return QString();
        const bool readingShown =
            Settings::value(u"showRomanization"_s, false).toBool() && !current_->reading.isEmpty();
        // Counts only when there is a reading to show. With romanizationInstead on, a line that
        // has no reading keeps its translation.
        const bool instead = readingShown && Settings::value(u"romanizationInstead"_s, false).toBool();
        // Each part ends with its own newline, so the caller can put the next line straight after
        // the result, and an empty result adds no blank row.
        QString extras;
        if (Settings::value(u"showTranslation"_s, true).toBool() && !instead && !current_->translation.isEmpty())
            extras += u"  "_s + current_->translation + u'\n';
        if (readingShown)
            extras += u"  "_s + current_->reading + u'\n';
        return extras;
    }

    MprisPlayer* mpris_;
    TerminalLineFill* fill_;
    std::optional<CurrentLine> current_;
    NowPlayingFollower* follower_ = nullptr;
    std::optional<int> firstOffset_;
    bool printedAny_ = false;
    // The notice printed last, empty after a heading or a line of lyrics. The same notice is
    // printed again only after one of those or after a different notice.
    QString lastNotice_;
};

// One line to standard output, flushed at once; false when it did not reach the reader.
bool writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    // A full count says just that the C library took the bytes; they may still lie in its buffer.
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // A closed pipe often shows first in the flush, so both results count. The flush stands first
    // in the condition so that it runs after a short write too.
    return std::fflush(stdout) == 0 && written;
}

// How often a follower's main thread looks at the reader (and, for a bar, at the player's state).
constexpr int followPassMs = 250;

// True when the reader of standard output is gone: a pipe whose reader closed it reports an
// error on its writing end, also while nothing changes (a pause) and nothing is written.
bool readerLeft()
{
    // No events are requested, as poll reports an error or a hang-up without being asked. The
    // timeout of 0 makes this a look that does not wait, and a failed poll counts as a reader that
    // is still there.
    pollfd output{STDOUT_FILENO, 0, 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP));
}

// Follows as the window does, printing a line for a status bar at each change, until interrupted
// or until the reader closes the pipe: then it ends quietly with 0 (SIGPIPE is ignored, so a
// broken pipe is an error of the write, not a signal that kills the program mid-line).
int followForStatusBar(StatusLinePrinter::Format format, const std::shared_ptr<Player>& player)
{
    std::signal(SIGPIPE, SIG_IGN);
    StatusLinePrinter printer(format, writeLine);
    // Prints nothing yet, because the printer holds back until the follower's first show. Set here
    // so that this first line already carries the right state.
    printer.setState(player->playerState());
    NowPlayingFollower follower(printer);
    follower.start();
    // The follower reports lines, not a pause: the state is looked at here, a few times a second.
    while (!follower.waitUntilStopped(followPassMs)) {
        if (readerLeft())
            printer.setReaderGone();
        // True for a reader found gone just above, but also after a failed write on the follower's
        // worker.
        if (printer.readerGone()) {
            follower.stop();
            break;
        }
        printer.setState(player->playerState());
    }
    // The worker calls into the printer, a local of this function, so its end is awaited before
    // the function returns.
    follower.waitUntilStopped(-1);
    return exitFound;
}

int now(const QStringList& words)
{
    const CliArguments args(words, {u"offset"_s, u"format"_s}, {u"follow"_s});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"now"_s);
    // The options are checked in full before the player is touched, so a usage error gives the
    // same answer whether or not a player is running.
    std::optional<StatusLinePrinter::Format> format;
    if (const std::optional<QString> value = args.value(u"format"_s)) {
        if (!args.has(u"follow"_s))
            return usageError(CliText::tr("--format 은 --follow 와 함께만 씁니다."), u"now"_s);
        if (*value == u"waybar"_s)
            format = StatusLinePrinter::Format::Waybar;
        else if (*value == u"plain"_s)
            format = StatusLinePrinter::Format::Plain;
        else
            return usageError(CliText::tr("--format 은 waybar 또는 plain 입니다: %1").arg(*value), u"now"_s);
        // A bar follows the offset each track remembers; a new one is set from the window or `now --follow`.
        if (args.has(u"offset"_s))
            return usageError(CliText::tr("--offset 과 --format 은 함께 쓰지 않습니다."), u"now"_s);
    }
    std::optional<int> offset;
    if (const std::optional<QString> value = args.value(u"offset"_s)) {
        if (!args.has(u"follow"_s))
            return usageError(CliText::tr("--offset 은 --follow 와 함께만 씁니다."), u"now"_s);
        // Any int is taken here, 0 and negative values included.
        offset = parseInt(*value);
        if (!offset)
            return usageError(CliText::tr("--offset 은 밀리초 단위의 정수입니다: %1").arg(*value), u"now"_s);
    }
    if (!args.positional().isEmpty())
        return usageError(CliText::tr("알 수 없는 인자입니다: %1").arg(args.positional().first()), u"now"_s);
    const std::shared_ptr<Player> player = Player::shared();
    // Null when the shared player is not an MPRIS one; the bus name is then printed as an empty
    // text.
    auto* mpris = dynamic_cast<MprisPlayer*>(player.get());
    if (!player->isRunning()) {
        err(CliText::tr("플레이어가 실행 중이 아닙니다."));
        return exitNotFound;
    }
    // A player can run without a current track. Both checks also hold for --follow, so following
    // does not begin without a track, although a player that stops or leaves later is reported by
    // the printer and does not end the command here.
    if (!player->currentTrack()->persistentID()) {
        err(CliText::tr("재생 중인 곡이 없습니다."));
        return exitNotFound;
    }
    if (!args.has(u"follow"_s)) {
        // The track is asked for once and held, so that the printed fields come from one track
        // object even if the player moves on meanwhile.
        const auto track = player->currentTrack();
        const auto file = track->get() ? track->get()->location() : std::nullopt;
        out(trackText(mpris ? mpris->busName() : QString(), track->artist(), track->name(), track->album(), file));
        return exitFound;
    }

    if (format)
        return followForStatusBar(*format, player);

    // Follows as the window does, until interrupted or until the reader closes the pipe: then it
    // ends quietly with 0, as for a bar (a write into the closed pipe fails; none kills it). In a
    // terminal the line being sung fills as it is sung.
    std::signal(SIGPIPE, SIG_IGN);
    // Declared before the printer and the follower, and so destroyed after them: the printer keeps
    // a plain pointer to it, which the worker uses as long as the follower runs.
    std::unique_ptr<TerminalLineFill> fill;
    if (const std::optional<QByteArray> style = TerminalLineFill::sungStyle())
        fill = std::make_unique<TerminalLineFill>(*style);
    FollowPrinter printer(mpris, fill.get());
    NowPlayingFollower follower(printer);
    // Before start, because the worker may report the first track at once and would find no offset
    // to set.
    printer.setFirstOffset(&follower, offset);
    follower.start();
    while (!follower.waitUntilStopped(followPassMs)) {
        // Two signs of the same end: readerLeft sees a closed pipe while nothing is being written,
        // and ferror stays set after a write that failed on the worker.
        if (readerLeft() || std::ferror(stdout)) {
            follower.stop();
            break;
        }
    }
    // As for a bar, the worker has to end before the printer and the fill it prints through go
    // away.
    follower.waitUntilStopped(-1);
    return exitFound;
}

// Every MPRIS player on the bus, one a line: "*" before the one followed, then its bus name, its
// state and its Identity, and "browser" for a web browser.
int players(const QStringList& words)
{
    const CliArguments args(words, {}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"players"_s);
    if (!args.positional().isEmpty())
        return usageError(CliText::tr("알 수 없는 인자입니다: %1").arg(args.positional().first()), u"players"_s);
    auto* mpris = dynamic_cast<MprisPlayer*>(Player::shared().get());
    // Without an MPRIS player the list stays empty and leads to the same message and exit code as
    // a bus with no players.
    const MprisPlayer::PlayersOnBus found = mpris ? mpris->playersOnBus() : MprisPlayer::PlayersOnBus();
    if (found.players.isEmpty()) {
        err(CliText::tr("플레이어가 실행 중이 아닙니다."));
        return exitNotFound;
    }
    // chosen is an index into players. When it matches none of them, the list is printed without a
    // "*".
    for (qsizetype i = 0; i < found.players.size(); ++i) {
        const PlayerChoice::Contender& player = found.players[i];
        // A player without a star gets a blank in its place and one without a status a "-", so bus
        // name, status and identity stay in the same columns.
        QString line = u"%1 %2\t%3\t%4"_s.arg(i == found.chosen ? u"*"_s : u" "_s, player.busName,
                                              player.status.isEmpty() ? u"-"_s : player.status, player.identity);
        if (PlayerChoice::isBrowser(player))
            line += u"\tbrowser"_s;
        out(line + u'\n');
    }
    return exitFound;
}

// Built at the first call and kept. The help texts are translated while it is built, so the first
// call has to come after Translation::install, or they would stay untranslated for the whole run.
// The sharing commands are not in the table; main asks SocialCommands for those.
const QList<Command>& commands()
{
    static const QList<Command> list = {
        {u"fingerprint"_s,
         CliText::tr("사용법: yolvi-cli fingerprint [--bytes N] FILE\n\n"
                     "FILE 의 오디오 지문(MD5, 32자리 소문자 16진수)을 N 바이트로 계산합니다 (기본 163840).\n"
                     "MP3 는 첫 오디오 프레임부터, 다른 형식은 처음부터 셉니다. 지문을 만들 수 없으면\n"
                     "아무것도 출력하지 않고 1 로 끝납니다.\n"),
         fingerprint},
        {u"normalize"_s,
         CliText::tr("사용법: yolvi-cli normalize --options K TEXT\n\n"
                     "TEXT 의 검색어 형태를 출력합니다. K 는 다음 값의 합입니다:\n"
                     "  1 공백을 + 로, 2 구두점과 feat 제거, 4 괄호 부분과 피처링 꼬리 제거, 8 공백 유지\n"),
         normalize},
        {u"match"_s,
         CliText::tr("사용법: yolvi-cli match --title T --artist A [--album B] [--album-artist C]\n"
                     "                     (--candidate-name N | --candidate-album M) --candidate-artist CA\n\n"
                     "후보가 곡과 얼마나 맞는지 정확도를 출력합니다 (70 이상이면 채택, 0 이면 거부).\n"),
         match},
        {u"synced"_s,
         CliText::tr("사용법: yolvi-cli synced FILE [--lrc [--save [--force]] | --json] [--refresh] [--wrong]\n\n"
                     "FILE 옆의 LRC 파일, 가사 태그, SYLT 프레임, 그다음 Alsong, Gom, LRCLIB 에 싱크 가사를\n"
                     "묻습니다 (서비스들은 동시에). 서비스에서 찾은 가사는 캐시에 남아 다음에는 묻지 않습니다.\n"
                     "--refresh: 캐시를 쓰지 않고 다시 묻고, 찾은 것으로 캐시를 바꿉니다.\n"
                     "--wrong: 찾은 가사를 이 파일에 잘못된 가사로 표시하고, 다음 출처의 가사를 보여 줍니다.\n"
                     "--lrc (기본): [mm:ss.xx]가사 형식 (단어 시간 <mm:ss.xx> 과 같은 시간의 번역 줄 포함),\n"
                     "--json: 제목, 아티스트, 앨범과 줄마다의 시간(초), 단어(words), 번역(translation),\n"
                     "로마자 표기(romanization). FILE 옆의 NAME.<언어>.lrc 는 번역으로 읽습니다.\n"
                     "--save: 출력하는 대신 FILE 옆의 LRC 파일(같은 이름, .lrc)로 저장합니다. 이미 있는 파일은\n"
                     "--force 가 있을 때만 바꿉니다.\n"),
         synced},
        {u"search"_s,
         CliText::tr("사용법: yolvi-cli search lyrics|artwork (FILE | --title T --artist A [--album B]\n"
                     "                     [--album-artist C]) [--json] [--save PATH] [--verbose]\n\n"
                     "모든 제공자에서 동시에 검색하고 후보를 정확도 순으로 출력합니다\n"
                     "(출처, 정확도, 제목, 아티스트, 앨범; 가사는 가장 좋은 후보의 가사도).\n"
                     "--json: 후보마다 모든 필드. --save PATH: 가장 좋은 가사나 앨범 아트를 PATH 에 저장\n"
                     "(앨범 아트는 받은 그대로). --verbose: 제공자마다 한 줄을 표준 오류에 (이름, 채택 / 거부 /\n"
                     "실패, 이유).\n"),
         search},
        {u"write-lyrics"_s,
         CliText::tr("사용법: yolvi-cli write-lyrics FILE [TEXTFILE]\n"
                     "       yolvi-cli write-lyrics --clear FILE\n\n"
                     "TEXTFILE (없거나 - 이면 표준 입력)의 UTF-8 가사(최대 1 MiB)를 FILE 의 태그에 저장합니다.\n"
                     "비어 있는 입력은 거부합니다. --clear: FILE 의 가사를 지웁니다.\n"
                     "저장은 임시 사본을 거쳐 한 번에 바뀌므로 실패해도 원본은 그대로입니다.\n"),
         writeLyrics},
        {u"write-artwork"_s,
         CliText::tr("사용법: yolvi-cli write-artwork [--append] FILE IMAGE\n\n"
                     "IMAGE (JPEG 또는 PNG, 최대 16 MiB)를 FILE 의 첫 앨범 아트로 저장합니다 (--append: 뒤에 추가).\n"
                     "끝이 잘린 JPEG 는 거부합니다.\n"),
         writeArtwork},
        {u"now"_s,
         CliText::tr(
             "사용법: yolvi-cli now [--follow [--format waybar|plain | --offset MS]]\n\n"
             "플레이어(설정 player, 비어 있으면 yolvi-cli players 가 * 로 표시하는 플레이어)의 현재 곡을 출력합니다.\n"
             "--follow: 싱크 가사의 이전, 현재, 다음 줄을 바뀔 때마다 출력합니다 (Ctrl-C 로 끝).\n"
             "터미널에서는 단어마다 시간이 있는 줄이 불리는 대로 설정 sungColor 의 색으로 차오릅니다 (설정 wordFill).\n"
             "--format waybar: 바뀔 때마다 Waybar 의 custom 모듈이 읽는 JSON 한 줄 (text: 현재 줄,\n"
             "alt 와 class: playing, paused, no-lyrics, tooltip: 아티스트, 제목, 다음 줄).\n"
             "--format plain: 바뀔 때마다 현재 줄 하나. 읽는 쪽이 파이프를 닫으면 조용히 0 으로 끝납니다.\n"),
         now},
        {u"players"_s,
         CliText::tr("사용법: yolvi-cli players\n\n"
                     "버스의 MPRIS 플레이어를 한 줄에 하나씩 출력합니다: 따라가는 플레이어 앞에 *, 버스 이름, 상태,\n"
                     "Identity, 웹 브라우저이면 browser. 설정 player 가 비어 있으면 음악 플레이어가 웹 브라우저를,\n"
                     "재생 중인 플레이어가 일시 정지된 플레이어를, 같으면 preferredPlayers 에서 앞선 플레이어가,\n"
                     "그다음 마지막으로 재생을 시작한 플레이어가 이깁니다. ignoredPlayers 의 플레이어는 따라가지\n"
                     "않습니다 (두 설정 모두 쉼표로 나눈 MPRIS 이름).\n"),
         players},
        {u"lock"_s, LockCommand::help(), LockCommand::lock},
        {u"unlock"_s, LockCommand::help(), LockCommand::unlock},
        {PublishCommand::name, PublishCommand::help(), PublishCommand::run},
        {u"romanize"_s, RomanizeCommand::help(), RomanizeCommand::run},
    };
    return list;
}

} // namespace

// Sets up the application, translation and network, decodes the words and hands them to the
// command that the first one names. Help and version are answered before the settings are checked,
// so they work with a settings path that is refused.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"yolvi-cli"_s);
    // Ahead of anything that prints: the command table and the usage errors take their texts in
    // the language installed here.
    Translation::install();
    Http::initialize();
    // The words as given: a file name may hold any bytes, which QCoreApplication::arguments()
    // would turn into U+FFFD.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(FileName::decode(QByteArray(argv[i])));
    const QString first = words.isEmpty() ? QString() : words.first();
    const auto command =
        std::find_if(commands().cbegin(), commands().cend(), [&first](const Command& c) { return c.name == first; });
    // Tried in order: the help of a command in the table, that of a sharing command, then the
    // program's. A first word "help" names no command and gives the program's help, whatever
    // follows it.
    if (CliArguments::asksForHelp(words) || first == u"help"_s) {
        out(command != commands().cend() ? command->help
                                         : SocialCommands::help(first).value_or(CliText::tr(programHelp)));
        return exitFound;
    }
    if (words.isEmpty())
        return usageError(CliText::tr("명령을 지정해 주십시오."), QString());
    if (first == u"--version"_s) {
        out(u"yolvi-cli " YOLVI_VERSION "\n"_s);
        return exitFound;
    }
    // A settings path that is not a file this user may keep is refused before anything opens it.
    if (const QString problem = Settings::problem(); !problem.isEmpty()) {
        err(u"yolvi-cli: "_s + problem);
        return exitNotFound;
    }
    // Set before a command runs, so that a setting it fails to save is reported on standard error.
    Settings::setWriteFailureHandler([](const QString& reason) { err(u"yolvi-cli: "_s + reason); });
    if (command != commands().cend())
        return command->run(words.mid(1));
    // Asked after the table, so a name in both would go to the table's command. None means that
    // the word is no sharing command either, and it ends as an unknown one.
    if (const auto code = SocialCommands::run(first, words.mid(1)))
        return *code;
    return usageError(CliText::tr("알 수 없는 명령입니다: %1").arg(first), QString());
}
