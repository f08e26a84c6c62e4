#include "host/recording/session_restore.h"

#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/recorder_time.h"

#include <QFile>

#include <limits>
#include <stdexcept>

namespace tavoni {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

/// The snapshot of a restored session: never active, so its inputs are unavailable and it is not paused.
EncodableMap snapshotOf(const RestoredCapture &restored)
{
    EncodableMap snapshot;
    const auto put = [&](const char *key, EncodableValue value) { snapshot[EncodableValue(key)] = std::move(value); };
    const auto textOrNull
        = [](const QString &text) { return text.isEmpty() ? EncodableValue() : EncodableValue(text); };
    put("sessionId", restored.sessionId);
    put("assetId", restored.assetId);
    put("ownerUserId", restored.ownerUserId);
    put("filePath", QFile::decodeName(restored.filePath.c_str()));
    put("state", restored.state);
    put("revision", restored.revision);
    put("startedAt", restored.startedAt);
    put("stoppedAt", textOrNull(restored.stoppedAt));
    put("userPaused", false);
    put("interruptionReason", restored.error.isEmpty() ? EncodableValue() : EncodableValue("input_unavailable"));
    put("error", textOrNull(restored.error));
    put("format", "aac");
    put("input", restored.input);
    const EncodableValue input(restored.input);
    const QString kind = input.stringAt(u"kind");
    EncodableMap inputStatus;
    if (!kind.isEmpty())
        inputStatus[EncodableValue(kind)] = EncodableValue("unavailable");
    if (kind != u"microphone" && input[u"includeMicrophone"] == EncodableValue(true))
        inputStatus[EncodableValue("microphone")] = EncodableValue("unavailable");
    put("inputStatus", std::move(inputStatus));
    put("sourceLocation", makeSourceLocation(restored.filePath));
    putRecovery(snapshot, restored.recovery);
    return snapshot;
}

} // namespace

RestoredCapture restoreCapture(const channels::EncodableValue &arguments, time::Instant now)
{
    const std::filesystem::path capturePath = resolveCapturePath(arguments);
    const channels::EncodableValue manifest(readCaptureManifest(capturePath));

    bool owned = manifest[u"sourceLocation"] == channels::EncodableValue(makeSourceLocation(capturePath));
    for (const char16_t *key : { u"ownerUserId", u"sessionId", u"assetId" })
        owned = owned && arguments.stringAt(key) == manifest.stringAt(key);
    if (!owned)
        throw std::runtime_error("녹음 소유자·세션·원본 경로가 일치하지 않습니다.");

    RestoredCapture restored;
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
    restored.revision = revision < std::numeric_limits<std::int64_t>::max() ? revision + 1 : revision;
    if (const channels::EncodableMap *input = manifest.mapAt(u"input"))
        restored.input = *input;
    restored.state
        = manifest.stringAt(u"state") == u"completed" ? QStringLiteral("completed") : QStringLiteral("recovered");
    restored.snapshot = snapshotOf(restored);
    writeCaptureManifest(capturePath, restored.snapshot);
    return restored;
}

} // namespace tavoni
