#pragma once

#include "app/services/upload/recording_snapshot_source.h"

#include <functional>

namespace tavoni {

namespace channels {
class Messenger;
}
namespace state {
class Container;
}

/// The recorder question of the ledger repair for a run whose recorder client lives in its container (`container`
/// answers null until that exists). Once the container exists, its client answers. The cold repair asks before
/// that: then a client is made on the same app end for the one question and is gone again when it is answered.
/// That client takes over the channel's handler while it lives and lets it go when it ends; start-up awaits the
/// cold repair before it makes the container, so the container's client, made later, keeps the handler. The short
/// client holds no forced-update key: the run's client takes the hold from the host's next push.
RecordingSnapshotSource runRecordingSnapshots(
    channels::Messenger *appEnd, std::function<state::Container *()> container);

} // namespace tavoni
