#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace tavoni {

class UploadServices;

/// Replays the stored upload diagnostics once per signed-in user: a second sign-in of the same user in the same run
/// replays nothing, unless a sign-out reset the gate in between.
class UploadDiagnosticReplayGate
{
public:
    /// Nothing when the last replay was for `userId`; otherwise remembers `userId` and waits for the replay.
    QCoro::Task<void> replayOnce(QString userId, UploadServices &uploads);
    /// The next sign-in replays again.
    void reset() { m_lastUserId.reset(); }

private:
    std::optional<QString> m_lastUserId;
};

} // namespace tavoni
