/*
 * Publishes one track's timed lyrics in a fixed order: check the submission, fetch a challenge,
 * search for its nonce, send the lyrics with the token made from both. publish() drives this on
 * the calling thread, while the static functions check input, build requests or read answers
 * without any state of the object. Three atomics hold what threads share, the cancel flag, the
 * stage and the hash count, so another thread can watch or cancel without a lock. Every way out of
 * publish() passes through one lambda that completes the outcome and sets the last stage.
 */
#include "providers/lyrics/LrclibPublisher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

#include "core/LrcFile.h"
#include "core/LrcParser.h"
#include "platform/PercentEncoding.h"
#include "platform/Settings.h"
#include "platform/WorkQueue.h"
#include "providers/lyrics/LrclibProvider.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxPrefixBytes = 1024;
constexpr qsizetype maxReasonChars = 200;

// A line of the lyrics as the refusal quotes it: short, on one line.
QString quoted(const QString& text)
{
    QString line = text.simplified();
    if (line.size() > 40)
        line = line.left(40) + u"…"_s;
    return u"\""_s + line + u'"';
}

// A text of the database's answer as it may be shown: no control characters, one line, bounded.
QString cleaned(const QString& text)
{
    QString out;
    out.reserve(std::min(text.size(), maxReasonChars));
    for (const QChar c : text) {
        if (out.size() >= maxReasonChars)
            break;
        // Format characters include invisible ones that change the direction of text and so how a
        // message reads. A space takes their place, so "a\nb" becomes "a b" and not "ab".
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            out += u' ';
        else
            out += c;
    }
    return out.simplified();
}

QString transportReason(const QString& error)
{
    if (error == u"refused"_s)
        return QCoreApplication::translate("LrclibPublisher", "LRCLIB 에 연결할 수 없습니다.");
    if (error == u"timeout"_s)
        return QCoreApplication::translate("LrclibPublisher", "LRCLIB 이 응답하지 않습니다.");
    if (error == u"cancelled"_s)
        return QCoreApplication::translate("LrclibPublisher", "취소했습니다.");
    return QCoreApplication::translate("LrclibPublisher", "LRCLIB 과 통신할 수 없습니다: %1")
        .arg(cleaned(Http::errorText(error)));
}

} // namespace

QString LrclibPublisher::Submission::plainLyrics() const
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const LyricLine& line : lines) {
        QString text = line.text;
        // An entry must stay one line, so breaks inside its text turn into spaces. The pair "\r\n"
        // goes first, or it would leave two spaces: "a\r\nb" gives "a b".
        texts.append(text.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' '));
    }
    return texts.join(u'\n');
}

QString LrclibPublisher::Submission::syncedLyrics() const
{
    QString text = LrcFile::format(lines, {});
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Stops at the first problem, and within the lines at the first bad one, which the message quotes.
// publish() calls it before any request goes out.
std::optional<QString> LrclibPublisher::refusal(const Submission& submission)
{
    if (submission.trackName.trimmed().isEmpty())
        return QCoreApplication::translate("LrclibPublisher", "곡 제목이 없습니다.");
    if (submission.artistName.trimmed().isEmpty())
        return QCoreApplication::translate("LrclibPublisher", "아티스트가 없습니다.");
    const std::optional<double> duration = submission.durationSeconds;
    // NaN needs the isfinite() test, since NaN < 1 is false. A length of 0.9 is refused, 1.0
    // passes.
    if (!duration || !std::isfinite(*duration) || *duration < 1)
        return QCoreApplication::translate("LrclibPublisher", "곡의 길이를 알 수 없습니다.");
    bool anyTimed = false;
    for (const LyricLine& line : submission.lines) {
        if (LrcParser::hasWordTimes(line.text))
            return QCoreApplication::translate("LrclibPublisher",
                                               "가사에 단어별 시간 태그(<mm:ss.xx>)가 남아 있습니다: %1")
                .arg(quoted(line.text));
        if (!line.seconds && !line.text.trimmed().isEmpty())
            return QCoreApplication::translate("LrclibPublisher", "시간이 없는 가사 줄이 있습니다: %1")
                .arg(quoted(line.text));
        if (line.seconds && (!std::isfinite(*line.seconds) || *line.seconds < 0))
            return QCoreApplication::translate("LrclibPublisher", "시간이 잘못된 가사 줄이 있습니다: %1")
                .arg(quoted(line.text));
        anyTimed = anyTimed || line.seconds;
    }
    // Catches an empty list and one of only untimed blank lines, which the loop lets through.
    if (!anyTimed)
        return QCoreApplication::translate("LrclibPublisher", "시간이 붙은 가사 줄이 없습니다.");
    return std::nullopt;
}

HttpRequest LrclibPublisher::challengeRequest()
{
    HttpRequest request;
    request.method = "POST";
    request.url = PercentEncoding::encodeUrl(Settings::service(u"lrclib"_s) + u"/api/request-challenge"_s);
    request.headers = {{"User-Agent", LrclibProvider::userAgent()}, {"Accept", "application/json"}};
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

HttpRequest LrclibPublisher::publishRequest(const Submission& submission, const QByteArray& token)
{
    // Names are trimmed as refusal() tested them. The length keeps three decimals: 215.12345
    // becomes 215123.45, rounds to 215123 and is sent as 215.123. The fallback 0 is not reached
    // from publish(), where refusal() has ruled out a missing length.
    const QJsonObject body{
        {u"trackName"_s, submission.trackName.trimmed()},
        {u"artistName"_s, submission.artistName.trimmed()},
        {u"albumName"_s, submission.albumName.trimmed()},
        // The database rounds the length to whole seconds itself; milliseconds are plenty.
        {u"duration"_s, std::round(submission.durationSeconds.value_or(0) * 1000.0) / 1000.0},
        {u"plainLyrics"_s, submission.plainLyrics()},
        {u"syncedLyrics"_s, submission.syncedLyrics()},
    };
    HttpRequest request;
    request.method = "POST";
    request.url = PercentEncoding::encodeUrl(Settings::service(u"lrclib"_s) + u"/api/publish"_s);
    request.headers = {{"User-Agent", LrclibProvider::userAgent()},
                       {"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"X-Publish-Token", token}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutMs = Settings::requestTimeoutMs();
    return request;
}

std::optional<LrclibPublisher::Challenge> LrclibPublisher::parseChallenge(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue prefixValue = document.object().value(u"prefix"_s);
    const QJsonValue targetValue = document.object().value(u"target"_s);
    if (!prefixValue.isString() || !targetValue.isString())
        return std::nullopt;
    const QByteArray prefix = prefixValue.toString().toUtf8();
    if (prefix.isEmpty() || prefix.size() > maxPrefixBytes)
        return std::nullopt;
    for (const char c : prefix) {
        // Keeps the prefix fit for a header value: blanks and line breaks lie below 0x21, and ":"
        // separates it from the nonce. Bytes of non-ASCII characters fail either way, being
        // negative where char is signed and above 0x7E where it is not.
        if (c < 0x21 || c > 0x7E || c == ':')
            return std::nullopt;
    }
    const std::optional<NonceSearch::Digest> target = NonceSearch::targetFromHex(targetValue.toString().toLatin1());
    if (!target)
        return std::nullopt;
    return Challenge{prefix, *target};
}

QString LrclibPublisher::failureReason(const HttpResponse& response)
{
    if (!response.ok)
        return transportReason(response.error);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        // A field that is missing or not a string reads as empty, so the reason falls back to the
        // other field or, with neither, to the status.
        const QString message = cleaned(document.object().value(u"message"_s).toString());
        const QString name = cleaned(document.object().value(u"name"_s).toString());
        // The two-argument arg() fills both places in one pass, so a "%2" inside the message stays
        // as it is.
        if (!message.isEmpty() && !name.isEmpty())
            return u"LRCLIB: %1 (%2)"_s.arg(message, name);
        if (!message.isEmpty() || !name.isEmpty())
            return u"LRCLIB: %1"_s.arg(message.isEmpty() ? name : message);
    }
    return QCoreApplication::translate("LrclibPublisher", "LRCLIB 이 HTTP %1 로 답했습니다.").arg(response.status);
}

LrclibPublisher::LrclibPublisher(int threadCount)
    : threadCount_(threadCount)
{
}

// Only raises the flag, which publish() reads between its steps and in each round of the search.
// Nothing lowers it again, so later publish() calls on this object end as cancelled too.
void LrclibPublisher::cancel()
{
    cancelled_.store(true);
}

LrclibPublisher::Progress LrclibPublisher::progress() const
{
    return {stage_.load(), hashes_.load()};
}

bool LrclibPublisher::isCancelled() const
{
    return cancelled_.load() || WorkQueue::isCancelled();
}

void LrclibPublisher::setStage(Stage stage, const std::function<void(const Progress&)>& progress)
{
    stage_.store(stage);
    if (progress)
        progress(this->progress());
}

LrclibPublisher::Outcome LrclibPublisher::publish(const Submission& submission,
                                                  const std::function<void(const Progress&)>& progress,
                                                  std::chrono::milliseconds interval)
{
    Outcome outcome;
    const auto finish = [&](QString reason) {
        // A cancel that comes after the database accepted the lyrics does not count, as they are
        // already published. Otherwise it overrides the reason passed in, which is why the
        // cancelled exits pass an empty one.
        outcome.cancelled = isCancelled() && !outcome.published;
        outcome.reason =
            outcome.cancelled ? QCoreApplication::translate("LrclibPublisher", "취소했습니다.") : std::move(reason);
        outcome.hashesTried = hashes_.load();
        setStage(Stage::Done, progress);
        return outcome;
    };
    if (const std::optional<QString> refused = refusal(submission))
        return finish(*refused);
    if (Settings::service(u"lrclib"_s).isEmpty())
        return finish(
            QCoreApplication::translate("LrclibPublisher", "설정 services/lrclib 이 올바른 주소가 아닙니다."));
    if (isCancelled())
        return finish({});

    setStage(Stage::RequestingChallenge, progress);
    const HttpResponse challengeAnswer = Http::send(challengeRequest());
    if (isCancelled())
        return finish({});
    if (!challengeAnswer.ok || challengeAnswer.status < 200 || challengeAnswer.status > 299)
        return finish(failureReason(challengeAnswer));
    const std::optional<Challenge> challenge = parseChallenge(challengeAnswer.body);
    if (!challenge)
        return finish(QCoreApplication::translate("LrclibPublisher", "LRCLIB 의 작업 증명 문제를 읽을 수 없습니다."));
    // The figure is a power of two: 20 means about a million hashes on average, and exactly 40 is
    // still searched.
    if (NonceSearch::expectedHashesLog2(challenge->target) > hardestTargetLog2)
        return finish(QCoreApplication::translate("LrclibPublisher", "LRCLIB 의 작업 증명 문제가 너무 어렵습니다."));

    setStage(Stage::Solving, progress);
    QElapsedTimer clock;
    clock.start();
    NonceSearch search(challenge->prefix, challenge->target, threadCount_);
    search.start();
    bool timedOut = false;
    // False from wait() means that the search is still running after the interval. Calling
    // cancel() does not leave the loop: it goes round until wait() reports the end, and only then
    // are the results read.
    while (!search.wait(interval)) {
        hashes_.store(search.hashesTried());
        if (progress)
            progress(this->progress());
        if (isCancelled())
            search.cancel();
        if (std::chrono::milliseconds(clock.elapsed()) >= solveTimeLimit) {
            timedOut = true;
            search.cancel();
        }
    }
    // Read once more, since a search that ends within the first interval never enters the loop and
    // the count would stay 0.
    hashes_.store(search.hashesTried());
    outcome.solveTime = std::chrono::milliseconds(clock.elapsed());
    const std::optional<quint64> nonce = search.nonce();
    // A cancel and a time-out can both leave the search without a nonce, so they are asked about
    // first to give the true cause. A nonce found only as the limit struck is dropped.
    if (isCancelled())
        return finish({});
    if (timedOut)
        return finish(QCoreApplication::translate("LrclibPublisher", "제한 시간 안에 작업 증명을 찾지 못했습니다."));
    if (!nonce)
        return finish(QCoreApplication::translate("LrclibPublisher", "작업 증명을 찾지 못했습니다."));

    setStage(Stage::Publishing, progress);
    // The nonce is written in decimal, as it was hashed: prefix "abc" and nonce 42 give "abc:42".
    const QByteArray token = challenge->prefix + ':' + QByteArray::number(*nonce);
    const HttpResponse answer = Http::send(publishRequest(submission, token));
    if (answer.ok && answer.status >= 200 && answer.status <= 299) {
        outcome.published = true;
        return finish({});
    }
    return finish(failureReason(answer));
}
