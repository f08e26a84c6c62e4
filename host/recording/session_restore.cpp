#include "host/recording/session_restore.h"

#include "host/recording/capture_folder.h"
#include "host/recording/capture_manifest.h"
#include "host/recording/recorder_time.h"

#include <stdexcept>

namespace tavoni {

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
    restored.revision = manifest.intAt(u"revision").value_or(0);
    if (const channels::EncodableMap *input = manifest.mapAt(u"input"))
        restored.input = *input;
    restored.state
        = manifest.stringAt(u"state") == u"completed" ? QStringLiteral("completed") : QStringLiteral("recovered");
    return restored;
}

} // namespace tavoni
