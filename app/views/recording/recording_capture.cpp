/*
 * Ends a recording's capture, either by handing the recorder's result to its media job or by
 * closing the capture in the asset store. finish chooses between the two and reports an unusable
 * result by throwing. abandonStart uses its discarding form in a spawned cleanup that logs
 * failures instead.
 */
#include "app/views/recording/recording_capture.h"

#include "app/core/message_error.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_texts.h"
#include "platform/async/spawn.h"

namespace tavoni::recording_capture {

namespace texts = recording_texts;
using namespace recording_flow;

QCoro::Task<void> finish(RecordingScreenParts parts, RecordingScreenSession session, bool acceptResult, bool discard)
{
    if (!session.assetId || !session.owner)
        co_return;
    // Without a media job nothing can take the result, so even an accepted recording is only
    // closed in the store.
    if (!acceptResult || !session.mediaJobId) {
        parts.assets->finishCapture(*session.assetId, *session.owner, discard);
        co_return;
    }
    QCoro::Task<std::optional<NativeRecordingSnapshot>> asking
        = parts.recorder->getSnapshot({ *session.owner, session.filePath, session.assetId, session.assetId });
    const std::optional<NativeRecordingSnapshot> snapshot = co_await std::move(asking);
    // Thrown before the job is given anything.
    if (!snapshot)
        throw MessageError(texts::resultUnconfirmed);
    if (!parts.jobs->acceptNativeRecordingResult(*session.mediaJobId, *snapshot))
        throw MessageError(texts::resultNotTaken);
}

void abandonStart(const RecordingScreenParts &parts, const RecordingScreenSession &session, bool hostStarted)
{
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would be gone once abandonStart returns.
    auto run = [](RecordingScreenParts parts, RecordingScreenSession session, bool hostStarted) -> QCoro::Task<void> {
        const QString failed = QStringLiteral("준비 중 화면 이탈 — 시작 거두기 실패: ");
        // hostStarted requires a session with an assetId. Each step has its own try, so a failed
        // stop doesn't keep the capture and the job from being discarded.
        if (hostStarted) {
            try {
                QCoro::Task<NativeRecordingStopResult> stopping = parts.recorder->stop(*session.assetId);
                co_await std::move(stopping);
            } catch (...) {
                logFailure(failed, std::current_exception());
            }
        }
        try {
            // With acceptResult false, finish goes straight to finishCapture and asks for no
            // snapshot.
            QCoro::Task<void> finishing = finish(parts, session, false, true);
            co_await std::move(finishing);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
        try {
            if (session.mediaJobId)
                parts.deletions->discard(*session.mediaJobId);
        } catch (...) {
            logFailure(failed, std::current_exception());
        }
    };
    async::spawn(run(parts, session, hostStarted), kTag);
}

} // namespace tavoni::recording_capture
