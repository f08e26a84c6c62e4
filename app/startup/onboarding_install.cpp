/*
 * Installs the intro's notifier, which works on the lent preferences, and the tour's counters.
 */
#include "app/startup/onboarding_install.h"

#include "app/providers/intro_motion_notifier.h"
#include "app/providers/intro_tour_notifier.h"
#include "platform/state/overrides.h"

namespace tavoni {

void installOnboardingServices(state::Overrides &overrides, prefs::Preferences &preferences)
{
    overrides.install(
        introMotionProvider, [stored = &preferences](state::Ref &) { return new IntroMotionNotifier(stored); });
    // Borrows the notifier introTourProvider already holds, so the counts land in that object and
    // not in a second one.
    overrides.install(introTourCountersProvider,
        [](state::Ref &ref) { return state::Service<IntroTourCounters>::borrowing(ref.watch(introTourProvider)); });
}

} // namespace tavoni
