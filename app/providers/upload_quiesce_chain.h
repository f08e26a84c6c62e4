#pragma once

#include "platform/async/future.h"
#include "platform/time/instant.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace tavoni {

class UploadServices;

/// Stops the uploads of departing accounts one departure after the other: each stop waits for the one before it,
/// so a sign-out right after an account switch still stops the uploads in order. Lives for the run.
class UploadQuiesceChain
{
public:
    /// The longest wait for the stop before; one that takes longer counts as not stopped.
    static constexpr time::Micros previousWaitLimit = std::chrono::seconds(45);

    /// Asks the uploads of `leavingUserId` to stop (with none, the active owner's and every owner's still waiting
    /// to stop) once the stop before has ended. True when the uploads are known to have stopped: this stop
    /// succeeded and the one before ended in time with true. Never fails; a failure is logged and reads false.
    async::Future<bool> quiesce(UploadServices &uploads, std::optional<QString> leavingUserId);

    /// The stop running now, if any.
    std::optional<async::Future<bool>> inFlight() const { return *m_slot; }

private:
    std::shared_ptr<std::optional<async::Future<bool>>> m_slot = std::make_shared<std::optional<async::Future<bool>>>();
};

} // namespace tavoni
