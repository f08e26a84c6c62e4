/*
 * Rebuilds a lost recording session from a capture and the manifest beside it. The call's
 * arguments give the path, the manifest proves ownership, recoverCapture salvages the audio, and
 * the merged result becomes a snapshot that is written back before the caller gets it. A step that
 * throws ends the restore there, so the later steps do not run.
 */
#include "host/recording/session_restore.h"

#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/recorder_time.h"
#include "host/recording/recording_snapshot.h"

#include <limits>
#include <stdexcept>

namespace tavoni {

RestoredCapture restoreCapture(const channels::EncodableValue &arguments, time::Instant now)
{
    const std::filesystem::path capturePath = resolveCapturePath(arguments);
    const channels::EncodableValue manifest(readCaptureManifest(capturePath));

    // The location is computed from the resolved path and compared with the stored one, so
    // matching ids alone are not enough.
    bool owned = manifest[u"sourceLocation"] == channels::EncodableValue(makeSourceLocation(capturePath));
    for (const char16_t *key : { u"ownerUserId", u"sessionId", u"assetId" })
        owned = owned && arguments.stringAt(key) == manifest.stringAt(key);
    if (!owned)
        throw std::runtime_error("녹음 소유자·세션·원본 경로가 일치하지 않습니다.");

    RestoredCapture restored;
    // Runs only past the ownership check, since the salvage works on the capture itself.
    restored.recovery = recoverCapture(capturePath);
    restored.filePath = capturePath;
    restored.ownerUserId = manifest.stringAt(u"ownerUserId");
    restored.sessionId = manifest.stringAt(u"sessionId");
    restored.assetId = manifest.stringAt(u"assetId");
    restored.startedAt = manifest.stringAt(u"startedAt");
    restored.stoppedAt = recorderTimeText(now);
    restored.error = manifest.stringAt(u"error");
    // A manifest is outside input: a revision at the top of the range stays there rather than wrapping.
    const std::int64_t revision = manifest.intAt(u"revision").value_or(0);
    // A stored 7 becomes 8, and a manifest without a revision gives 1.
    restored.revision = revision < std::numeric_limits<std::int64_t>::max() ? revision + 1 : revision;
    if (const channels::EncodableMap *input = manifest.mapAt(u"input"))
        restored.input = *input;
    // Restoring twice is stable: a stored "recovered" gives "recovered" again.
    restored.state
        = manifest.stringAt(u"state") == u"completed" ? QStringLiteral("completed") : QStringLiteral("recovered");
    // A restored session is never active: its inputs are unavailable and it is not paused.
    restored.snapshot = makeRecordingSnapshot({ .sessionId = restored.sessionId,
        .assetId = restored.assetId,
        .ownerUserId = restored.ownerUserId,
        .capturePath = restored.filePath,
        .state = restored.state,
        .revision = restored.revision,
        .durationMs = std::int64_t(restored.recovery.durationMs),
        .startedAt = restored.startedAt,
        .stoppedAt = restored.stoppedAt,
        .error = restored.error,
        .input = restored.input,
        .recovery = &restored.recovery });
    // Comes last, so an exception from the salvage or the snapshot skips this write.
    writeCaptureManifest(capturePath, restored.snapshot);
    return restored;
}

} // namespace tavoni
