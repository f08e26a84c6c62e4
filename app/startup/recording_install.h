#pragma once

namespace tavoni {

namespace channels {
class Messenger;
}
namespace state {
class Overrides;
}

/// Installs the run's client of the host's recorder, on the app's end of the host channel.
void installRecordingServices(state::Overrides &overrides, channels::Messenger *appEnd);

} // namespace tavoni
