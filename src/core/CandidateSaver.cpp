/*
 * Both saves become closures for run(), which queues the write, refreshes the song on success and
 * then posts the outcome to the main thread.
 */
#include "core/CandidateSaver.h"

#include "core/Song.h"
#include "core/TrackWriter.h"
#include "platform/MainThread.h"

void CandidateSaver::saveLyrics(const std::shared_ptr<Song>& song, const std::optional<QString>& text, Ended ended)
{
    run(
        song, [song, text] { return song && TrackWriter().writeLyrics(text, song); }, std::move(ended));
}

void CandidateSaver::saveArtwork(const std::shared_ptr<Song>& song, const ArtworkData& artwork, Ended ended)
{
    run(
        song, [song, artwork] { return song && artwork.image && TrackWriter().writeAlbum(artwork, song, true); },
        std::move(ended));
}

void CandidateSaver::run(const std::shared_ptr<Song>& song, std::function<bool()> write, Ended ended)
{
    writes_.enqueue([song, write = std::move(write), ended = std::move(ended)] {
        const bool ok = write();
        // A null song makes either closure return false, so ok also means that song can be
        // dereferenced here.
        if (ok)
            song->refresh();
        MainThread::post([ended, ok] {
            if (ended)
                ended(ok);
        });
    });
}
