#pragma once

#include "app/services/recording/native_recording_service.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavoni {

/// Asks the host's recorder about one session, as the start-up repair sees it. The repair runs before the run's
/// recorder client exists, so it is handed this question instead of the client; an error answer reaches the caller.
using RecordingSnapshotSource
    = std::function<QCoro::Task<std::optional<NativeRecordingSnapshot>>(NativeRecordingSnapshotQuery query)>;

} // namespace tavoni
