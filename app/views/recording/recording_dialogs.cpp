/*
 * Shows the recording screen's questions and connects the recording flow to the services of the
 * container that serves it. The flow knows only the functions and pointers in
 * RecordingScreenParts, which are filled here. Dialog results arrive as futures and are wrapped as
 * tasks, so the flow can await them. The functions hold the screen, progress and container weakly,
 * because a call may come after one of them is gone.
 */
#include "app/views/recording/recording_dialogs.h"

#include "app/core/formatters.h"
#include "app/navigation/app_routes.h"
#include "app/services/consent/ai_consent_choice.h"
#include "app/services/recording/native_recording_service.h"
#include "app/services/upload/audio_asset_store.h"
#include "app/services/upload/media_upload_job_deletions.h"
#include "app/services/upload/recording_jobs.h"
#include "app/services/upload/upload_notifier.h"
#include "app/shell/error_presenter.h"
#include "app/shell/force_update_gate.h"
#include "app/theme/app_icons.h"
#include "app/theme/palette.h"
#include "app/views/recording/desktop_input_dialog.h"
#include "app/views/recording/recording_texts.h"
#include "app/views/root/logout_flow.h"
#include "app/widgets/ai_consent_dialog.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/dialog_answers.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/time/clock.h"

#include <QPointer>
#include <QQuickItem>

#include <stdexcept>

namespace tavoni {

namespace texts = recording_texts;

namespace {

const QString recordingDialogsTag = QStringLiteral("[녹음] ");
// Serves both as the closing value of the danger button and as the value exitAnswer looks for, so
// the two must stay the same.
const QString kDiscard = QStringLiteral("discard");

// Turns a future into the task type the parts are declared with. The future is taken by value so
// that it lives in the coroutine until the answer comes.
template<class T> QCoro::Task<T> awaited(async::Future<T> future)
{
    co_return co_await future;
}

// Only the exact discard value discards. "cancel" and a dialog closed without a value, whose
// QVariant gives an empty string, both keep the recording.
QCoro::Task<RecordingExitAction> exitAnswer(async::Future<QVariant> closed)
{
    const QVariant closedWith = co_await closed;
    co_return closedWith.toString() == kDiscard ? RecordingExitAction::discard : RecordingExitAction::cancel;
}

} // namespace

async::Future<RecordingExitAction> showRecordingExitDialog(QQuickItem *context)
{
    AppDialogOptions options;
    // A click beside the dialog must not count as an answer, since one of the two answers throws
    // the recording away.
    options.barrierDismissible = false;
    options.body = texts::exitBody;
    options.titleIcon = AppDialogIcon { iconGlyph(IconRole::warning), palette::color(palette::danger) };
    const async::Future<QVariant> closed = AppDialog::show(context, texts::exitTitle,
        { AppDialogAction::closing(texts::keepRecording, QStringLiteral("cancel"), AppDialogActionVariant::Ghost),
            AppDialogAction::closing(texts::discardAndLeave, kDiscard, AppDialogActionVariant::Danger) },
        options);
    return async::toFuture(exitAnswer(closed));
}

async::Future<std::optional<LectureSaveResult>> showRecordingCompleteWithTitleDialog(
    QQuickItem *context, RecordingProgress *progress)
{
    LectureSaveDialogOptions options;
    options.dialogTitle = texts::saveTitle;
    options.confirmLabel = texts::saveConfirm;
    options.fieldHint = texts::saveHint;
    // The suggested title takes the time at which the dialog opens, not the time the recording
    // began.
    options.initialTitle = formatters::recordingTitle(time::clock().now());
    // Cancelling carries the keep-recording text because the host is not stopped until a title has
    // been confirmed.
    options.cancelLabel = texts::keepRecording;
    options.barrierDismissible = false;
    options.titleIcon = AppDialogIcon { iconGlyph(IconRole::edit), palette::color(palette::accent) };
    options.statusNotice = appViewUrl(QStringLiteral("views/recording/RecordingSaveNotice.qml"));
    options.statusNoticeProperties = { { QStringLiteral("progress"), QVariant::fromValue(progress) } };
    return showLectureSaveDialog(context, std::move(options));
}

// Leaves goToDashboard and popOrGoHome empty, so the caller has to fill them before the flow runs.
// The service pointers are plain ones, so the container's services must outlive their use.
RecordingScreenParts recordingScreenPartsFor(RecordingController &controller)
{
    state::Container *container = state::containerServing(&controller);
    if (!container)
        throw std::logic_error("no run serves the recording screen");
    RecordingScreenParts parts;
    parts.recorder = container->read(nativeRecordingServiceProvider)->get();
    parts.assets = container->read(audioAssetStoreProvider)->get();
    parts.jobs = container->read(recordingJobsProvider)->get();
    parts.deletions = container->read(mediaUploadJobDeletionsProvider)->get();
    parts.consent = container->read(aiConsentChoiceProvider)->get();
    parts.hold = container->read(forceUpdateGateProvider);

    SessionExit *session = container->read(sessionExitProvider)->get();
    // Asks the session on each call, so a sign-in or sign-out during the screen's life is seen.
    parts.signedInUserId = [session] { return session->signedInUserId(); };
    // Read when a recording is handed over, so a screen that never saves never makes the uploads.
    QPointer<state::Container> run(container);
    // Tied to the container and not to the screen, so an upload goes on after the screen has
    // closed. With the container gone the request is dropped.
    parts.startUpload = [run](QString file, QString title, QString mediaJobId) {
        if (run)
            async::spawn(
                run->read(uploadProvider)->startUpload(std::move(file), std::move(title), std::move(mediaJobId), true),
                recordingDialogsTag);
    };

    QPointer<RecordingController> flow(&controller);
    // The dialogs open over the controller's parent. The cast gives null when that parent is not a
    // visual item.
    QPointer<QQuickItem> screen = qobject_cast<QQuickItem *>(controller.parent());
    parts.askAiConsent = [screen] { return awaited(showAiConsentDialog(screen)); };
    parts.askExit = [screen] { return awaited(showRecordingExitDialog(screen)); };
    QPointer<RecordingProgress> progress(controller.progress());
    parts.askTitle = [screen, progress] { return awaited(showRecordingCompleteWithTitleDialog(screen, progress)); };
    parts.chooseInput = [screen, recorder = parts.recorder] { return showDesktopInputDialog(screen, *recorder); };
    parts.tell = [flow](QString message) { ErrorPresenter::show(flow, message); };
    return parts;
}

} // namespace tavoni
