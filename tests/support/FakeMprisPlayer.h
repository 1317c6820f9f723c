#pragma once

// A fake MPRIS 2 player on the test's session bus (a connection of its own, served by a thread
// of its own), which a test drives: tracks, state, position, appearing and vanishing. Like a real
// player it announces changes: PropertiesChanged for Metadata and PlaybackStatus, Seeked when the
// position is set (by the test, or by SetPosition and Seek on the bus).

#include <QString>
#include <QVariantMap>
#include <memory>

struct FakeMprisTrack {
    QString trackId = QStringLiteral("/org/mpris/MediaPlayer2/Track/1"); // mpris:trackid
    QString url; // xesam:url (e.g. file:///tmp/a.mp3); empty for none
    QString title, artist, album, albumArtist;
    qint64 lengthUs = 0; // mpris:length
    QString asText; // xesam:asText (the lyrics the player gives); empty for none
};

class FakeMprisPlayer {
public:
    // Registers org.mpris.MediaPlayer2.<name> at once, on the session bus or on the bus at
    // busAddress. Tests that run in parallel on one bus need names of their own.
    explicit FakeMprisPlayer(const QString& name = QStringLiteral("yolvifake"), const QString& busAddress = QString());
    ~FakeMprisPlayer();

    QString busName() const;
    void setTrack(const FakeMprisTrack& track);
    void clearTrack();
    // Sends this Metadata as it is, values of any type (a misbehaving player), until the next
    // setTrack or clearTrack.
    void setRawMetadata(const QVariantMap& metadata);
    // "Playing", "Paused" or "Stopped".
    void setPlaybackStatus(const QString& status);
    // The Position property follows a clock while Playing; this sets it now.
    void setPositionSeconds(double seconds);
    // The position now (also as moved by SetPosition and Seek calls).
    double positionSeconds() const;
    // Leaves and rejoins the bus (the player quitting and starting again).
    void vanish();
    void appear();
    // Calls on the bus block for this long before the player answers (to test time-outs).
    void setAnswerDelayMs(int ms);
    // Number of Position reads received (to count what a pass asks).
    int positionReads() const;
    // Every call is answered with an error (the player failing) while set.
    void setAnswerErrors(bool errors);
    // Number of calls of the Player method named (e.g. "Next").
    int methodCalls(const QString& member) const;
    // Number of calls of any kind the player has answered.
    int calls() const;
    // Number of GetAll calls answered (reads of every property at once).
    int readsOfAll() const;
    // Off: the player announces nothing, like a player whose signals are broken (on by default).
    void setSendsSignals(bool sends);
    // Off: the position jumps without Seeked, like a player that never sends it (on by default).
    void setSendsSeeked(bool sends);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
