/*
 * Ends a recording by saving it, by discarding it, or by giving up when its file is missing. Each
 * way stops the host first, then settles the capture through recording_capture::finish, and only
 * after that deals with the upload job where it has to. m_stopping tells the controller that an
 * end reported by the host was caused here, m_saving keeps a second save out, and m_leaving lets
 * the page go. The session is copied before the stop, so the cleanup can finish even when the
 * screen disappears.
 */
#include "app/views/recording/recording_ending.h"

#include "app/core/formatters.h"
#include "app/core/message_error.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_intake.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/views/recording/recording_capture.h"
#include "app/views/recording/recording_flow_common.h"
#include "app/views/recording/recording_level_meter.h"
#include "app/views/recording/recording_progress.h"
#include "app/views/recording/recording_texts.h"
#include "platform/log/log.h"

#include <QFileInfo>
#include <QPointer>

namespace tavoni {

namespace texts = recording_texts;
using namespace recording_flow;
using State = RecordingProgress::State;

RecordingEnding::RecordingEnding(RecordingProgress &progress, RecordingLevelMeter &meter, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_progress(progress)
    , m_meter(meter)
    , m_hooks(std::move(hooks))
{
}

void RecordingEnding::leave()
{
    m_leaving = true;
    Q_EMIT changed();
}

// Stops only what runs on this side, the ticking, the meter and the pause and resume flags. The
// host is not touched.
void RecordingEnding::quietDown()
{
    m_progress.stopTicking();
    m_meter.stop();
    m_hooks.dropToggles();
}

QCoro::Task<void> RecordingEnding::completeAndSave(std::optional<QString> autoTitle)
{
    if (m_saving)
        co_return;
    QPointer<RecordingEnding> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    {
        // Brings the length, the state and a possible capture failure up to date with the host
        // before anything is decided on them.
        QCoro::Task<void> refreshing = m_progress.refresh();
        co_await std::move(refreshing);
    }
    // m_saving is checked again because two calls can both pass the first check and wait in
    // refresh(). The one that comes back second must stop here.
    if (!self || m_saving || m_progress.state() == State::Finalizing)
        co_return;
    if (m_progress.captureFailed()) {
        parts->tell(texts::captureFailed);
        co_return;
    }
    // A recording of exactly kMinSavedSeconds is saved, and one second less is discarded.
    if (m_progress.seconds() < kMinSavedSeconds) {
        m_saving = true;
        Q_EMIT changed();
        QCoro::Task<void> discarding = discardTooShort();
        co_await std::move(discarding);
        if (!self)
            co_return;
        if (!m_leaving)
            m_saving = false;
        Q_EMIT changed();
        co_return;
    }
    // This reference is used only before the next await. After the title question the session is
    // read afresh as a copy.
    const RecordingScreenSession &kept = m_progress.session();
    if (!kept.filePath || !kept.mediaJobId || !QFileInfo::exists(*kept.filePath)) {
        QCoro::Task<void> stopping = stopAfterMissingFile();
        co_await std::move(stopping);
        co_return;
    }

    // Set before the title question, so a limit reached while the dialog is open does not start a
    // second save beside it.
    m_saving = true;
    Q_EMIT changed();
    QString title;
    std::optional<QString> folderId;
    if (autoTitle) {
        title = *autoTitle;
    } else {
        QCoro::Task<std::optional<LectureSaveResult>> asking = parts->askTitle();
        const std::optional<LectureSaveResult> answer = co_await std::move(asking);
        if (!self)
            co_return;
        // The host has not been asked to stop yet, so cancelling just clears the flag and the
        // recording runs on.
        if (!answer) {
            if (!m_leaving)
                m_saving = false;
            Q_EMIT changed();
            co_return;
        }
        title = answer->title;
        folderId = answer->folderId;
    }

    const RecordingScreenSession saved = m_progress.session();
    // Set before the stop is sent, because the host may report the end while the call is still
    // waiting.
    m_stopping = true;
    // The local count is only the starting value. The length the host returns replaces it and is
    // what gets committed.
    std::int64_t seconds = m_progress.seconds();
    bool stopped = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(*saved.assetId);
        const NativeRecordingStopResult result = co_await std::move(stopping);
        seconds = result.durationSeconds;
        log::write(kTag + QStringLiteral("종료: %1초 (%2)").arg(seconds).arg(result.state));
        if (self)
            m_progress.setSeconds(int(seconds));
        QCoro::Task<void> finishing = recording_capture::finish(*parts, saved, true, false);
        co_await std::move(finishing);
        // Checked after finish(), so the host's result has been taken into the job even when the
        // host calls it failed. The throw then leads to the branch for an unconfirmed stop.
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
    quietDown();
    if (!stopped) {
        // The job and the capture stay as they are; the user may press complete again.
        m_stopping = false;
        // quietDown() has stopped the ticking although the host may still record, so the true
        // state is fetched before the ticking starts again.
        QCoro::Task<void> refreshing = m_progress.refresh();
        co_await std::move(refreshing);
        if (!self)
            co_return;
        m_progress.startTicking();
        parts->tell(texts::stopUnconfirmed);
        if (!m_leaving)
            m_saving = false;
        Q_EMIT changed();
        co_return;
    }

    std::optional<QString> failure;
    try {
        parts->jobs->commitRecordingJob(seconds, folderId, *saved.mediaJobId, title);
    } catch (const std::exception &error) {
        failure = intakeFailureMessage(error, texts::saveFailed, MediaIntakeKind::Recording);
    } catch (...) {
        failure = texts::saveFailed;
    }
    // The host has stopped, so the screen returns to idle. The job is not discarded here.
    if (failure) {
        m_progress.resetToIdle();
        parts->tell(*failure);
        if (!m_leaving)
            m_saving = false;
        Q_EMIT changed();
        co_return;
    }
    const QString file = parts->assets->fileForAsset(*saved.assetId, *saved.owner);
    parts->startUpload(file, title, *saved.mediaJobId);
    // m_saving stays set along with this flag, so a finished save cannot be started again while
    // the screen closes.
    m_leaving = true;
    Q_EMIT changed();
    parts->goToDashboard();
}

// There is no file to upload, so nothing is committed and the job is not discarded. A stop that
// fails is only logged, and the screen returns to idle either way.
QCoro::Task<void> RecordingEnding::stopAfterMissingFile()
{
    QPointer<RecordingEnding> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const RecordingScreenSession stopped = m_progress.session();
    m_stopping = true;
    quietDown();
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(stopped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        if (self)
            m_progress.setSeconds(int(result.durationSeconds));
        QCoro::Task<void> finishing = recording_capture::finish(*parts, stopped, true, false);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("파일 없는 녹음 정지 실패: "), std::current_exception());
    }
    if (!self)
        co_return;
    m_progress.resetToIdle();
    parts->tell(texts::fileMissing);
}

// Runs inside completeAndSave, which sets m_saving before and clears it afterwards.
QCoro::Task<void> RecordingEnding::discardTooShort()
{
    QPointer<RecordingEnding> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const RecordingScreenSession dropped = m_progress.session();
    m_stopping = true;
    quietDown();
    bool failed = false;
    try {
        QCoro::Task<NativeRecordingStopResult> stopping = parts->recorder->stop(dropped.assetId.value_or(QString()));
        const NativeRecordingStopResult result = co_await std::move(stopping);
        log::write(kTag + QStringLiteral("%1초라 폐기 (30초 미만)").arg(result.durationSeconds));
        QCoro::Task<void> finishing = recording_capture::finish(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        failed = true;
    }
    // Also reached when finish() throws after a good stop. The job is kept then, and the user can
    // press complete again.
    if (failed) {
        if (!self)
            co_return;
        m_stopping = false;
        m_progress.startTicking();
        parts->tell(texts::stopFailed);
        co_return;
    }
    // Runs even when the screen is gone, since it needs only the copied session and the parts.
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("짧은 녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    m_progress.resetToIdle();
    parts->tell(texts::tooShort);
}

// Unlike the too-short case, stop and finish have separate try blocks here. Once the host has
// stopped, a failing finish is only logged and the job is still discarded, so the user is not held
// on the screen.
QCoro::Task<void> RecordingEnding::discard()
{
    QPointer<RecordingEnding> self(this);
    std::shared_ptr<RecordingScreenParts> parts = m_parts;
    const RecordingScreenSession dropped = m_progress.session();
    m_stopping = true;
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
        // Nothing has been removed yet, so the recording goes on as before and host ends are
        // reported again.
        m_stopping = false;
        parts->tell(texts::stopFailed);
        co_return;
    }
    try {
        QCoro::Task<void> finishing = recording_capture::finish(*parts, dropped, false, true);
        co_await std::move(finishing);
    } catch (...) {
        logFailure(QStringLiteral("녹음 폐기 실패: "), std::current_exception());
    }
    if (self)
        m_hooks.dropToggles();
    if (dropped.mediaJobId) {
        try {
            parts->deletions->discard(*dropped.mediaJobId);
        } catch (...) {
            logFailure(QStringLiteral("녹음 작업 폐기 실패: "), std::current_exception());
        }
    }
    if (!self)
        co_return;
    m_meter.stop();
    m_progress.stopTicking();
    m_progress.forget();
    // The flags are cleared before changed is emitted, so the redraw that follows sees a screen
    // ready for a new start.
    m_saving = false;
    m_leaving = false;
    m_hooks.freeStart();
    m_meter.reset();
    m_progress.resetToIdle();
    Q_EMIT changed();
}

} // namespace tavoni
