/*
 * Lets a replay of stored upload events start once per user id, until another id or a reset.
 */
#include "app/providers/upload_diagnostic_replay_gate.h"

#include "app/services/upload/upload_services.h"

namespace tavoni {

QCoro::Task<void> UploadDiagnosticReplayGate::replayOnce(QString userId, UploadServices &uploads)
{
    if (m_lastUserId == userId)
        co_return;
    // Remembered before the wait, so a second call during a running replay returns at once.
    m_lastUserId = userId;
    QCoro::Task<void> replay = uploads.replayRecentEvents();
    co_await std::move(replay);
}

} // namespace tavoni
