#include "support/FakeAlsong.h"

#include <cstdio>

#include "core/Fingerprint.h"
#include "core/Song.h"

namespace {

QByteArray between(const QByteArray& text, const QByteArray& open, const QByteArray& close)
{
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(close, start + open.size());
    return end < 0 ? QByteArray() : text.mid(start + open.size(), end - start - open.size());
}

} // namespace

FakeAlsong::FakeAlsong()
{
    server.onRequest("POST", "/alsongwebservice/service1.asmx", [this](const FakeHttpRequest& request) {
        const QByteArray checksum = between(request.body, "<ns1:strChecksum>", "</ns1:strChecksum>");
        std::lock_guard lock(mutex_);
        if (fault_)
            return *fault_;
        FakeHttpAnswer answer;
        answer.contentType = "application/soap+xml; charset=utf-8";
        answer.body = known_.value(checksum, "<GetLyric5Result><strStatusID>0</strStatusID></GetLyric5Result>");
        return answer;
    });
}

QByteArray FakeAlsong::lyricsBody(const QByteArray& title, const QByteArray& artist, const QByteArray& album,
                                  const QList<QByteArray>& timedLines)
{
    return "<GetLyric5Result><strStatusID>1</strStatusID><strTitle>" + title + "</strTitle><strArtist>" + artist
        + "</strArtist><strAlbum>" + album + "</strAlbum><strLyric>" + timedLines.join("&lt;br&gt;")
        + "</strLyric></GetLyric5Result>";
}

bool FakeAlsong::know(const QUrl& file, const QByteArray& body)
{
    const std::optional<QString> checksum = Fingerprint::md5OfFile(file, 163840);
    if (!checksum)
        return false;
    std::lock_guard lock(mutex_);
    known_.insert(checksum->toLatin1(), body);
    return true;
}

void FakeAlsong::setFault(std::optional<FakeHttpAnswer> fault)
{
    std::lock_guard lock(mutex_);
    fault_ = std::move(fault);
}

QByteArray FakeAlsong::timecode(double seconds)
{
    const int hundredths = int(seconds * 100 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "[%02d:%02d.%02d]", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
    return QByteArray(text);
}
