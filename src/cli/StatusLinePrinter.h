#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/Player.h"
#include "follow/NowPlayingListener.h"

class Song;

// What `yolvi-cli now --follow` prints for a status bar: one line per change, either a JSON
// object as Waybar's custom module reads it (return-type json: "text" the line being sung,
// "alt" and "class" the state, "tooltip" artist, title and the line after) or the text alone.
// The follower reports the lines (on its worker); the program's main thread reports the player's
// state (playing or paused), which the follower does not; either may print, one at a time.
class StatusLinePrinter : public NowPlayingListener {
public:
    enum class Format { Waybar, Plain };

    // write prints one line (with its newline) and says whether it reached the reader.
    using Writer = std::function<bool(const QString&)>;
    StatusLinePrinter(Format format, Writer write);

    void show(const QString& infoText1, const QString& infoText2, const QString& infoText3, Shown what) override;
    void songChanged(const std::shared_ptr<Song>& song) override;
    // The player's state now; prints when it changes what is shown.
    void setState(PlaybackState state);

    // True once a line could not be written (the reader closed the pipe).
    bool readerGone() const { return readerGone_; }
    // The reader closed the pipe, seen without a write: nothing more is printed.
    void setReaderGone();

    // The line printed for these values (exposed for the format's tests).
    static QString waybarLine(const QString& text, const QString& tooltip, const QString& cssClass);

private:
    void printIfChanged();

    const Format format_;
    const Writer write_;
    std::mutex mutex_;
    QString artist_, title_;
    QString current_, next_;
    bool hasLyrics_ = false;
    PlaybackState state_ = PlaybackState::Stopped;
    QString lastPrinted_;
    bool printedAny_ = false;
    bool followerShown_ = false;
    std::atomic<bool> readerGone_ = false;
};
