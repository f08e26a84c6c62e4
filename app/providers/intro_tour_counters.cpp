/*
 * Defines the provider of the tour counters, which has no default and needs an installed instance.
 */
#include "app/providers/intro_tour_counters.h"

#include "app/services/installed_service.h"

namespace tavoni {

const state::ServiceProvider<IntroTourCounters> introTourCountersProvider { QStringLiteral("introTourCounters"),
    state::Lifetime::KeepAlive, requireInstalled<IntroTourCounters>("the tour counters") };

} // namespace tavoni
