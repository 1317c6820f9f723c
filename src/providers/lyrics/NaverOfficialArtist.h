#pragma once

#include <QString>

// The official name of an artist as the Naver artist search gives it, so that the searches ask
// for the name the sites know.
namespace NaverOfficialArtist {

// The official name, or the artist as given when the search finds none or fails. Blocks for the
// request.
QString officialName(const QString& artist);

} // namespace NaverOfficialArtist
