/*
 * Reads text from the arguments or standard input, settles on one language for the whole of it and
 * prints a Latin reading line by line. The options are parsed first, readInput applies the size
 * limit and the UTF-8 check, and the lines then go one at a time to a Romanizer. The output is
 * gathered before it is printed, so a text with nothing to convert prints no reading and ends with
 * exit code 1.
 */
#include "cli/RomanizeCommand.h"

#include <QFile>

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "cli/CliText.h"
#include "core/Romanizer.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int exitDone = 0;
constexpr int exitNothing = 1;
// Lyrics are text, far below this.
constexpr qint64 maxInputBytes = 1024 * 1024;

using CliOutput::err;
using CliOutput::out;
using CliOutput::usageError;

// Standard input whole, as UTF-8 without a byte-order mark; none when it is larger than the
// limit, cannot be read or is not UTF-8 (the reason on standard error).
std::optional<QString> readInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        err(CliText::tr("yolvi-cli: 표준 입력을 읽을 수 없습니다."));
        return std::nullopt;
    }
    // Read no further than the limit, so an endless input costs nothing.
    QByteArray bytes;
    for (;;) {
        // One byte more than the limit is asked for, so a text of exactly 1048576 bytes passes and
        // a single extra byte shows that the input is too long. The request never falls to zero,
        // because the loop returns as soon as the limit is passed.
        const QByteArray chunk = input.read(maxInputBytes + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > maxInputBytes) {
            err(CliText::tr("yolvi-cli: 입력이 너무 깁니다 (최대 1 MiB)."));
            return std::nullopt;
        }
    }
    // The mark has to go before the check below: fromUtf8 drops it, and the round trip would no
    // longer match.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces invalid bytes with U+FFFD, so encoding the result again gives the same
    // bytes only when the input was valid UTF-8.
    if (text.toUtf8() != bytes) {
        err(CliText::tr("yolvi-cli: 입력은 UTF-8 텍스트여야 합니다."));
        return std::nullopt;
    }
    return text;
}

} // namespace

namespace RomanizeCommand {

QString help()
{
    return CliText::tr("사용법: yolvi-cli romanize [--language ko|ja|zh] [TEXT...]\n\n"
                       "TEXT (없거나 - 이면 표준 입력, UTF-8, 최대 1 MiB)의 줄마다 로마자 읽기를 한 줄씩 출력합니다.\n"
                       "한글은 국어의 로마자 표기법으로 소리 나는 대로 (달빛이 dalbichi, 종로 jongno), 가나가 있는\n"
                       "줄은 일본어로 한자를 문맥에 따라 읽어 헵번식으로 (今日は晴れ kyou wa hare), 중국어는 성조\n"
                       "부호가 있는 병음으로 (我爱你 wǒ ài nǐ), 키릴 문자, 그리스 문자 등은 ICU 의 음역으로 씁니다.\n"
                       "라틴 글자, 숫자와 기호는 그대로 둡니다. 읽을 것이 없는 줄은 그대로 출력합니다.\n\n"
                       "--language: 가사의 언어. 한자만 있는 줄을 ja 는 일본어로, zh 는 중국어로 읽고, ko 는\n"
                       "한자를 그대로 둡니다. 없으면 글의 LRC 머리글 [la:...], 가나가 어디든 있으면 일본어,\n"
                       "설정 romanizationLanguage, 그 밖에는 중국어입니다.\n\n"
                       "종료 코드: 0 읽기를 출력함, 1 로마자로 옮길 것이 한 줄도 없음 (아무것도 출력하지 않음)\n"
                       "또는 입력을 읽을 수 없음, 2 사용법 오류.\n");
}

int run(const QStringList& words)
{
    const CliArguments args(words, {u"language"_s}, {});
    if (!args.error().isEmpty())
        return usageError(args.error(), u"romanize"_s);
    std::optional<Romanizer::Language> language;
    if (const auto code = args.value(u"language"_s)) {
        language = Romanizer::languageFromCode(*code);
        if (!language)
            return usageError(CliText::tr("--language 는 ko, ja, zh 중 하나입니다: %1").arg(*code), u"romanize"_s);
    }
    QString text;
    if (args.positional().isEmpty() || args.positional() == QStringList{u"-"_s}) {
        const auto input = readInput();
        if (!input)
            return exitNothing;
        text = *input;
    } else {
        text = args.positional().join(u' ');
    }
    text.replace(u"\r\n"_s, u"\n"_s);
    // Only one final newline is dropped, since split would otherwise add an empty line at the end:
    // "a\n" is one line, and "a\n\n" stays two.
    if (text.endsWith(u'\n'))
        text.chop(1);

    // Chosen once from the whole text and given to each line; --language wins over what the text
    // suggests.
    const Romanizer::Language lyricsLanguage =
        language.value_or(Romanizer::languageOfLyrics(text, Romanizer::romanizationLanguage()));
    const Romanizer romanizer;
    QString reading;
    bool any = false;
    for (const QString& line : text.split(u'\n')) {
        const std::optional<QString> latin = romanizer.romanize(line, lyricsLanguage);
        any = any || latin.has_value();
        // A line without a reading is kept as it is, so output lines match input lines one to one.
        reading += latin.value_or(line) + u'\n';
    }
    if (!any) {
        err(CliText::tr("로마자로 옮길 글자가 없습니다."));
        return exitNothing;
    }
    out(reading);
    return exitDone;
}

} // namespace RomanizeCommand
