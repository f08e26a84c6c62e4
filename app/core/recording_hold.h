#pragma once

#include <QString>

namespace tavoni {

/// What keeps a forced-update notice off the screen while a recording runs: each holder takes or releases its
/// own key. The app shell's forced-update gate is the one in the running app; tests hand recording fakes.
class RecordingHold
{
public:
    virtual ~RecordingHold() = default;
    /// Takes (`holding` true) or releases the hold of `key`; the notice waits while any key is held.
    virtual void holdWhileRecording(const QString &key, bool holding) = 0;
};

} // namespace tavoni
