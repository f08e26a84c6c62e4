#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <optional>

namespace tavoni {

// The state properties of an upload job are stored as texts, never as ordinals. Reading a text back maps one that
// this build does not know (written by a newer build, say) to a fixed fallback chosen so that the job is left alone
// rather than run, shown as in progress or deleted.

/// Upload progress of a job. Paused is recognised when read and never written.
enum class MediaJobUploadState {
    Waiting,
    Preparing,
    Initializing,
    Uploading,
    Finalizing,
    TransientFailed,
    ActionRequired,
    Completed,
    Paused,
};

/// The last known status of the job's server task; None before there is one.
enum class MediaJobServerState {
    None,
    Created,
    Uploading,
    Finalizing,
    Queued,
    Assigned,
    Processing,
    Completed,
    Failed,
    Canceled,
    Archived,
};

/// Where the job's file comes from. WebRecording and SharedFile are read, never written by this program.
enum class MediaJobSourceKind { AppRecording, PickedFile, WebRecording, SharedFile, LegacyRecording };

/// Why a job in ActionRequired waits for the user; None in every other upload state.
enum class MediaJobActionRequiredReason {
    None,
    AuthRequired,
    AiConsentRequired,
    DuplicateDecision,
    FileMissing,
    FileInvalid,
    StorageRequired,
    ReselectRequired,
    RecoveredRecording,
    UserCancelled,
};

QString storedText(MediaJobUploadState state);
QString storedText(MediaJobServerState state);
QString storedText(MediaJobSourceKind kind);
QString storedText(MediaJobActionRequiredReason reason);

/// An unknown text reads as Paused: outside every set of states, so the job is neither claimed nor resumed.
MediaJobUploadState readUploadState(QStringView stored);
/// Exact names only; an unknown text reads as None (the server has not taken the task).
MediaJobServerState readServerState(QStringView stored);
/// An unknown text reads as PickedFile: nothing treats the file as a recording of this app.
MediaJobSourceKind readSourceKind(QStringView stored);
/// The reason with exactly this name, else none.
std::optional<MediaJobActionRequiredReason> readActionRequiredReason(QStringView stored);

/// Values of `localState`. Plain texts: readers compare them, so a text this build does not know matches none.
namespace MediaJobLocalState {
inline constexpr QLatin1String recording("recording");
inline constexpr QLatin1String committing("committing");
inline constexpr QLatin1String available("available");
inline constexpr QLatin1String missing("missing");
inline constexpr QLatin1String invalid("invalid");
inline constexpr QLatin1String acquiring("acquiring");
} // namespace MediaJobLocalState

/// Values of `deletionState`. Plain texts: a text this build does not know is neither "none" (so the job is never
/// claimed) nor a local deletion intent (so nothing of it is deleted).
namespace MediaJobDeletionState {
inline constexpr QLatin1String none("none");
inline constexpr QLatin1String remoteCleanupPending("remoteCleanupPending");
inline constexpr QLatin1String deleteRequested("deleteRequested");
inline constexpr QLatin1String localDeletePending("localDeletePending");
inline constexpr QLatin1String tombstoned("tombstoned");
} // namespace MediaJobDeletionState

/// Values of `originalDurability`: whether the source file can be read again.
namespace MediaJobDurability {
inline constexpr QLatin1String devicePersistent("devicePersistent");
inline constexpr QLatin1String reselectRequired("reselectRequired");
} // namespace MediaJobDurability

} // namespace tavoni
