/*
 * Turns the four job enumerations into the texts kept in the database and back again. Each
 * enumeration has one constant table of value and text pairs, and both directions scan that table
 * through the templates of stored_texts.h, so a stored value reads back as itself as long as no
 * value or text appears twice in its table. The writers give an empty text for a value the table
 * lacks. The readers compare exactly, and three of them replace a miss with their own fallback. No
 * mutable state is involved, so calls may come in any order.
 */
#include "app/data/media_upload_job_states.h"
#include "app/data/stored_texts.h"

namespace tavoni {

namespace {

// The size must match the list. More than 9 pairs do not compile, but fewer leave
// value-initialised pairs at the end: Waiting with an empty text. An empty stored text would match
// such a pair and read as Waiting instead of Paused.
constexpr StoredTexts<MediaJobUploadState, 9> kUploadStates {
    { { MediaJobUploadState::Waiting, QLatin1String("waiting") },
        { MediaJobUploadState::Preparing, QLatin1String("preparing") },
        { MediaJobUploadState::Initializing, QLatin1String("initializing") },
        { MediaJobUploadState::Uploading, QLatin1String("uploading") },
        { MediaJobUploadState::Finalizing, QLatin1String("finalizing") },
        { MediaJobUploadState::TransientFailed, QLatin1String("transientFailed") },
        { MediaJobUploadState::ActionRequired, QLatin1String("actionRequired") },
        { MediaJobUploadState::Completed, QLatin1String("completed") },
        { MediaJobUploadState::Paused, QLatin1String("paused") } }
};

// Some texts, such as "uploading" and "completed", also stand in kUploadStates. The tables are
// searched separately, so the reader must fit the field: "queued" reads as Queued here, but as
// Paused through readUploadState.
constexpr StoredTexts<MediaJobServerState, 11> kServerStates { { { MediaJobServerState::None, QLatin1String("none") },
    { MediaJobServerState::Created, QLatin1String("created") },
    { MediaJobServerState::Uploading, QLatin1String("uploading") },
    { MediaJobServerState::Finalizing, QLatin1String("finalizing") },
    { MediaJobServerState::Queued, QLatin1String("queued") },
    { MediaJobServerState::Assigned, QLatin1String("assigned") },
    { MediaJobServerState::Processing, QLatin1String("processing") },
    { MediaJobServerState::Completed, QLatin1String("completed") },
    { MediaJobServerState::Failed, QLatin1String("failed") },
    { MediaJobServerState::Canceled, QLatin1String("canceled") },
    { MediaJobServerState::Archived, QLatin1String("archived") } } };

// Rows already stored hold these texts, so changing one makes the old rows read as PickedFile.
constexpr StoredTexts<MediaJobSourceKind, 5> kSourceKinds {
    { { MediaJobSourceKind::AppRecording, QLatin1String("appRecording") },
        { MediaJobSourceKind::PickedFile, QLatin1String("pickedFile") },
        { MediaJobSourceKind::WebRecording, QLatin1String("webRecording") },
        { MediaJobSourceKind::SharedFile, QLatin1String("sharedFile") },
        { MediaJobSourceKind::LegacyRecording, QLatin1String("legacyRecording") } }
};

// "none" is an ordinary entry, so reading it gives an optional that holds None, which differs from
// the empty optional given for an unknown text.
constexpr StoredTexts<MediaJobActionRequiredReason, 10> kReasons {
    { { MediaJobActionRequiredReason::None, QLatin1String("none") },
        { MediaJobActionRequiredReason::AuthRequired, QLatin1String("authRequired") },
        { MediaJobActionRequiredReason::AiConsentRequired, QLatin1String("aiConsentRequired") },
        { MediaJobActionRequiredReason::DuplicateDecision, QLatin1String("duplicateDecision") },
        { MediaJobActionRequiredReason::FileMissing, QLatin1String("fileMissing") },
        { MediaJobActionRequiredReason::FileInvalid, QLatin1String("fileInvalid") },
        { MediaJobActionRequiredReason::StorageRequired, QLatin1String("storageRequired") },
        { MediaJobActionRequiredReason::ReselectRequired, QLatin1String("reselectRequired") },
        { MediaJobActionRequiredReason::RecoveredRecording, QLatin1String("recoveredRecording") },
        { MediaJobActionRequiredReason::UserCancelled, QLatin1String("userCancelled") } }
};

} // namespace

// The argument's enumeration type picks the overload and with it the table. An enumerator added
// without a pair still compiles, but is stored as an empty text and is lost on reading.
QString storedText(MediaJobUploadState state)
{
    return storedTextIn(kUploadStates, state);
}

QString storedText(MediaJobServerState state)
{
    return storedTextIn(kServerStates, state);
}

QString storedText(MediaJobSourceKind kind)
{
    return storedTextIn(kSourceKinds, kind);
}

QString storedText(MediaJobActionRequiredReason reason)
{
    return storedTextIn(kReasons, reason);
}

MediaJobUploadState readUploadState(QStringView stored)
{
    // The caller cannot tell a stored "paused" from a miss. Letter case counts too: "Uploading"
    // matches no entry and becomes Paused.
    return readStoredText(kUploadStates, stored).value_or(MediaJobUploadState::Paused);
}

MediaJobServerState readServerState(QStringView stored)
{
    return readStoredText(kServerStates, stored).value_or(MediaJobServerState::None);
}

MediaJobSourceKind readSourceKind(QStringView stored)
{
    return readStoredText(kSourceKinds, stored).value_or(MediaJobSourceKind::PickedFile);
}

std::optional<MediaJobActionRequiredReason> readActionRequiredReason(QStringView stored)
{
    // No fallback is applied, so the caller has to handle the empty optional itself.
    return readStoredText(kReasons, stored);
}

} // namespace tavoni
