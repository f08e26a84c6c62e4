#pragma once

#include "app/services/recording/desktop_recording_input.h"
#include "app/widgets/lecture_save_dialog.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class AiConsentChoice;
class AudioAssetStore;
class MediaUploadJobDeletions;
class NativeRecordingService;
class RecordingHold;
class RecordingJobs;

/// What the exit question of a running recording answers.
enum class RecordingExitAction { cancel, discard };

/// Everything the recording screen works with besides its own state: the run's services, the questions it asks
/// and the ways it leaves and speaks. The view builds them from the run's container and its page; tests hand
/// their own. The services must outlive every flow the screen started.
struct RecordingScreenParts
{
    NativeRecordingService *recorder = nullptr;
    AudioAssetStore *assets = nullptr;
    RecordingJobs *jobs = nullptr;
    MediaUploadJobDeletions *deletions = nullptr;
    AiConsentChoice *consent = nullptr;
    RecordingHold *hold = nullptr;
    /// The signed-in user's id; none or empty without one.
    std::function<std::optional<QString>()> signedInUserId;
    /// Hands a committed recording to the uploads (it wakes the upload coordinator); not awaited.
    std::function<void(QString file, QString title, QString mediaJobId)> startUpload;

    /// True when the user agreed to AI processing.
    std::function<QCoro::Task<bool>()> askAiConsent;
    std::function<QCoro::Task<RecordingExitAction>()> askExit;
    /// The title (and folder) of the recording about to be saved; none keeps recording.
    std::function<QCoro::Task<std::optional<LectureSaveResult>>()> askTitle;
    /// The input the user chose; none when the choice was cancelled. Errors of the host's lists reach the screen.
    std::function<QCoro::Task<std::optional<DesktopRecordingInput>>()> chooseInput;

    std::function<void()> goToDashboard;
    /// Leaves the screen to the page below, or to the dashboard when there is none.
    std::function<void()> popOrGoHome;
    /// Shows a failure or notice to the user.
    std::function<void(QString message)> tell;
};

} // namespace tavoni
