#pragma once

namespace tavoni::prefs {
class Preferences;
}

namespace tavoni::state {
class Overrides;
}

namespace tavoni {

/// The onboarding's providers of the run: the intro reads and stores its flag in `preferences` (outliving the
/// container), and the chat and the quiz count into the tour's notifier.
void installOnboardingServices(state::Overrides &overrides, prefs::Preferences &preferences);

} // namespace tavoni
