#pragma once

#include <QList>

#include "search/ProviderFactory.h"

// The one place that knows every provider: the lists that the lyrics and the artwork search
// run, in their fixed order. ManiaDB follows Bugs and Coverholic when the setting "keys/maniadb"
// holds an API key. CandidateSearch runs them under one deadline (Settings::deadlineMs) and
// ends with what came back by then.
namespace ProviderLists {

QList<ProviderFactory> lyricsProviders();
QList<ProviderFactory> artworkProviders();
// The providers, each under one deadline that starts now (Settings::deadlineMs), with their
// names and reasons.
QList<ProviderFactory> withDeadline(const QList<ProviderFactory>& providers);

} // namespace ProviderLists
