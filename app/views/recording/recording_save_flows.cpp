// The recording screen's flows that end a session: save, the too-short and missing-file endings, discard, back.

#include "app/views/recording/recording_controller.h"

#include "app/core/formatters.h"
#include "app/core/message_error.h"
#include "app/core/recording_hold.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/desktop_recording_error.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/views/recording/recording_dialogs.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_texts.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/time/clock.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;

// Ends the session in a fixed order: refresh, the reasons not to save, the title, the host's stop,
// the job's commit, the upload. Nothing is stopped until the title is known, and nothing is
// committed until the stop is confirmed. The object may be destroyed during any wait, so members
// are touched only after a check of self, and the later steps work on copies.
QCoro::Task<void> RecordingController::runCompleteAndSave(std::optional<QString> autoTitle)
{
    if (m_saving)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    {
        QCoro::Task<void> refreshing = refresh();
        co_await std::move(refreshing);
    }
    // Tested again because another call may have begun saving, or the host begun finalizing,
    // during the refresh.
    if (!self || m_saving || m_state == State::Finalizing)
        co_return;
    if (m_captureFailed) {
        parts->tell(texts::captureFailed);
        co_return;
    }
    // At 29 s the recording is thrown away, at 30 s it is saved. m_saving is held during the
    // discard too, so a second press returns at the top.
    if (m_seconds < kMinSavedSeconds) {
        m_saving = true;
        redraw();
        QCoro::Task<void> discarding = discardTooShort();
        co_await std::move(discarding);
        if (!self)
            co_return;
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }
    // Checked before the title is asked for, so nobody names a recording that has no file or job
    // to commit.
    if (!m_filePath || !m_mediaJobId || !QFileInfo::exists(*m_filePath)) {
        QCoro::Task<void> stopping = stopAfterMissingFile();
        co_await std::move(stopping);
        co_return;
    }

    // Held while the title dialog is open: the recorder still runs then, and an automatic save
    // that comes in meanwhile returns at the top.
    m_saving = true;
    redraw();
    QString title;
    std::optional<QString> folderId;
    // An automatic save asks nothing and leaves the folder empty.
    if (autoTitle) {
        title = *autoTitle;
    } else {
        QCoro::Task<std::optional<LectureSaveResult>> asking = parts->askTitle();
        const std::optional<LectureSaveResult> answer = co_await std::move(asking);
        if (!self)
            co_return;
        // A dismissed dialog costs nothing, because the host has not been asked to stop; the
        // recording goes on.
        if (!answer) {
            if (!m_leaving)
                m_saving = false;
            redraw();
            co_return;
        }
        title = answer->title;
        folderId = answer->folderId;
    }

    // Copied before the stop, so the commit can still find its job when the screen is gone.
    const Session saved = session();
    m_ending = true;
    std::int64_t seconds = m_seconds;
    bool stopped = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(*saved.assetId);
        const NativeRecordingStopResult result = co_await std::move(stopping);
        // The host's count at the stop is what gets committed: if the screen last showed 1799 and
        // the stop reports 1801, the job gets 1801.
        seconds = result.durationSeconds;
        log::write(kTag + QStringLiteral("종료: %1초 (%2)").arg(seconds).arg(result.state));
        if (self)
            m_seconds = int(seconds);
        QCoro::Task<void> finishing = finishCapture(*parts, saved, true, false);
        co_await std::move(finishing);
        // Thrown only to reach the handler below, so a failed finish is treated like an
        // unconfirmed stop. This text goes to the log; the user is told stopUnconfirmed instead.
        if (result.state == u"failed")
            throw MessageError(texts::finishingFailed);
        stopped = true;
    } catch (...) {
        logFailure(QStringLiteral("녹음 종료 확인 실패: "), std::current_exception());
    }
    if (!self) {
        // The screen went while the host stopped: the recording is still committed, and the upload coordinator
        // takes it up at its next wake.
        if (stopped) {
            try {
                parts->jobs->commitRecordingJob(seconds, folderId, *saved.mediaJobId, title);
            } catch (...) {
                logFailure(QStringLiteral("화면 이탈 후 녹음 확정 실패: "), std::current_exception());
            }
        }
        co_return;
    }
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    if (!stopped) {
        // The job and the capture stay as they are; the user may press complete again.
        m_ending = false;
        // The host may have acted on the stop although no confirmation came, so its state is
        // fetched before the timer runs again.
        QCoro::Task<void> refreshing = refresh();
        co_await std::move(refreshing);
        if (!self)
            co_return;
        startTimer();
        parts->tell(texts::stopUnconfirmed);
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }

    // The host has already stopped, so a failed commit can't go back to a running session; both
    // handlers reset to idle and report it. The first can word its message by the error, the
    // second has only the general text.
    try {
        parts->jobs->commitRecordingJob(seconds, folderId, *saved.mediaJobId, title);
    } catch (const std::exception &error) {
        resetToIdle();
        parts->tell(intakeFailureMessage(error, texts::saveFailed, MediaIntakeKind::Recording));
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    } catch (...) {
        resetToIdle();
        parts->tell(texts::saveFailed);
        if (!m_leaving)
            m_saving = false;
        redraw();
        co_return;
    }
    const QString file = parts->assets->fileForAsset(*saved.assetId, *saved.owner);
    parts->startUpload(file, title, *saved.mediaJobId);
    // m_saving stays set along with this, so another completion returns at once, and runBack
    // leaves without asking.
    m_leaving = true;
    redraw();
    parts->goToDashboard();
}

// Stops a session that has nothing to save. A failed stop is only logged: the screen goes idle and
// tells of the missing file either way.
QCoro::Task<void> RecordingController::stopAfterMissingFile()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session stopped = session();
    m_ending = true;
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(stopped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        if (self)
            m_seconds = int(result.durationSeconds);
        QCoro::Task<void> finishing = finishCapture(*parts, stopped, true, false);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("파일 없는 녹음 정지 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    resetToIdle();
    parts->tell(texts::fileMissing);
}

// Runs with m_saving held by runCompleteAndSave. The job is discarded only after both the stop and
// finishCapture succeeded; if either fails, the job stays, the timer runs again and the user is
// told.
QCoro::Task<void> RecordingController::discardTooShort()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session dropped = session();
    m_ending = true;
    cancelTimer();
    stopLevelMonitor();
    m_pausing = false;
    m_resuming = false;
    bool failed = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(dropped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        log::write(kTag + QStringLiteral("%1초라 폐기 (30초 미만)").arg(result.durationSeconds));
        QCoro::Task<void> finishing = finishCapture(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!self)
            co_return;
        m_ending = false;
        startTimer();
        parts->tell(texts::stopFailed);
        co_return;
    }
    // Done before the check of self, from the copied session, so the job goes even when the screen
    // closed during the stop.
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("짧은 녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    resetToIdle();
    parts->tell(texts::tooShort);
}

// Unlike discardTooShort, leaves the timer and level monitor running until the stop is confirmed,
// so a failed stop has nothing to restart.
QCoro::Task<void> RecordingController::discard()
{
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const Session dropped = session();
    m_ending = true;
    bool stopFailed = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(dropped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        log::write(kTag + QStringLiteral("폐기: %1초").arg(result.durationSeconds));
    } catch (...) {
        stopFailed = true;
    }
    if (stopFailed) {
        if (!self)
            co_return;
        m_ending = false;
        parts->tell(texts::stopFailed);
        co_return;
    }
    // Has its own handler because the stop is already confirmed here: a failure is logged, and the
    // job and the screen are still cleared.
    try {
        QCoro::Task<void> finishing = finishCapture(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("녹음 폐기 실패: "), std::current_exception());
    }
    if (self) {
        m_pausing = false;
        m_resuming = false;
    }
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    stopLevelMonitor();
    cancelTimer();
    // runBack reads this state as the sign that the discard went through.
    m_state = State::Idle;
    m_seconds = 0;
    m_inputStatus.clear();
    clearSession();
    m_busy = false;
    m_tenMinuteWarningShown = false;
    // The screen stays usable after a discard, so the flags that would block the next save or skip
    // the exit question are cleared.
    m_saving = false;
    m_leaving = false;
    resetWaveform();
    redraw();
}

QCoro::Task<void> RecordingController::runBack()
{
    // Back does nothing while the host finalizes; the session can be neither left nor discarded
    // until that is over.
    if (m_state == State::Finalizing)
        co_return;
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    if (m_state == State::Finished) {
        // The ended session stays unsaved with its job; opening the screen again re-attaches it.
        parts->goToDashboard();
        co_return;
    }
    if (m_state == State::Idle || m_leaving) {
        parts->popOrGoHome();
        co_return;
    }
    QPointer<RecordingController> self(this);
    QCoro::Task<RecordingExitAction> asking = parts->askExit();
    const RecordingExitAction action = co_await std::move(asking);
    // Any answer but discard keeps the screen and the recording as they are.
    if (!self || action != RecordingExitAction::discard)
        co_return;
    QCoro::Task<void> discarding = discard();
    co_await std::move(discarding);
    // After a failed stop the state is not Idle, so the screen stays open with its session.
    if (self && m_state == State::Idle)
        parts->popOrGoHome();
}

QCoro::Task<void> RecordingController::runSelectInput()
{
    if (m_state != State::Idle || m_busy || m_choosingInput)
        co_return;
    QPointer<RecordingController> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    m_choosingInput = true;
    redraw();
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<DesktopRecordingInput>> asking = parts->chooseInput();
        const std::optional<DesktopRecordingInput> chosen = co_await std::move(asking);
        // Tested again because a recording may have started while the chooser was open; the choice
        // is then dropped. A dismissed chooser keeps the earlier input.
        if (self && chosen && m_state == State::Idle && !m_busy)
            m_input = *chosen;
    } catch (...) {
        // Kept for later, so the check of self comes before anything is told, and m_choosingInput
        // is cleared after a failure as well.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        parts->tell(desktopRecordingError(failure));
    m_choosingInput = false;
    redraw();
}

} // namespace tavoni
