#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/LyricWord.h"

class Song;

// What a NowPlayingFollower reports, in the order it happens. Every call comes from the
// follower's worker thread, never from the main thread: a window posts each one to its own
// thread (in the order received) and returns at once, since the follower waits for the call.
class NowPlayingListener {
public:
    // What the three texts of a show are.
    enum class Shown {
        PlayerAbsent, // "", "", the prompt to start a player (again on each change the player tells)
        PlayerStopped, // "", "", the prompt to play something (again likewise)
        Loading, // "", "", "불러오는 중..."
        NotFound, // artist, title, "싱크 가사를 찾을 수 없습니다."
        Album, // artist, title, album: 3 s after NotFound, until the track changes
        TitleCard, // the answer's artist, title, album, for 1.5 s before the lines
        Lines, // the line before, the line being sung, the line after
        Offset, // the line before, the line being sung, the timing offset just set
        Offline, // "", the offline notice, what happens next: the track has no lines of
                 // its own and the network is not there; looked up again once it is
    };

    virtual ~NowPlayingListener() = default;

    // The three texts, top to bottom. Lines come only when the display changes; the rest come
    // whenever the follower shows them, also when they are the same as before.
    virtual void show(const QString& infoText1, const QString& infoText2, const QString& infoText3, Shown what) = 0;
    // The line being sung, in full, for a view that shows more than its text: reported just before
    // each show() of Lines (and of Offset) that changes it, and again whenever the clock it is
    // sung by changes (a pause, a resume, a seek).
    struct CurrentLine {
        QString text;
        // When it starts, and when the line after it does, on the clock below.
        float start = 0;
        std::optional<float> next;
        // Its words from its start (LyricWord); empty without word times.
        QList<LyricWord> words;
        // Its translation and its Latin reading; empty when it has none (a reading only while
        // the setting "showRomanization" is on).
        QString translation;
        QString reading;
        // The clock: the play position (the timing offset applied) at `at`, moving `rate`
        // seconds a second (0 while paused or stalled).
        double position = 0;
        std::chrono::steady_clock::time_point at;
        double rate = 0;

        // The position on the clock at a time.
        double positionAt(std::chrono::steady_clock::time_point when) const
        {
            return position + std::chrono::duration<double>(when - at).count() * rate;
        }
    };
    virtual void showCurrentLine(const CurrentLine&) {}
    // A show() of Lines or Offset with the line being sung when it changed with them (none when
    // only the texts did). By default showCurrentLine(), then show(); a view that hands each call
    // to another thread may hand both over at once.
    virtual void showLines(const std::optional<CurrentLine>& line, const QString& infoText1, const QString& infoText2,
                           const QString& infoText3, Shown what)
    {
        if (line)
            showCurrentLine(*line);
        show(infoText1, infoText2, infoText3, what);
    }
    // The timed lyrics of a new track are being looked up (true), or the lookup has ended.
    virtual void nowProcessing(bool) {}
    // True on every new track: from then on there is a song to search for.
    virtual void showSubButton(bool) {}
    // A new track: its song record, already held by CurrentSong (never null).
    virtual void songChanged(const std::shared_ptr<Song>&) {}
};
