#pragma once

#include "host/recording/capture_recovery.h"
#include "platform/channels/encodable_value.h"
#include "platform/time/instant.h"

#include <QString>

#include <cstdint>
#include <filesystem>

namespace tavoni {

/// A recording session rebuilt from its folder after the recorder lost it (a restart of the program): what the
/// manifest said, with the capture salvaged anew.
struct RestoredCapture
{
    std::filesystem::path filePath;
    QString ownerUserId;
    QString sessionId;
    QString assetId;
    /// The manifest's, empty when it has none.
    QString startedAt;
    /// The time of the restore: the manifest's own stop time may be missing or stale.
    QString stoppedAt;
    /// The manifest's failure text, empty when it has none.
    QString error;
    /// The manifest's revision (0 when it has none) raised by one: the restore's own publication.
    std::int64_t revision = 0;
    /// The start call's input map as the manifest kept it, empty when it has none.
    channels::EncodableMap input;
    /// "completed" when the session had finished normally, "recovered" for anything else.
    QString state;
    CaptureRecovery recovery;
    /// The restored session's snapshot, as the manifest now holds it: what the app is sent.
    channels::EncodableMap snapshot;
};

/// Rebuilds the session of a channel call's "ownerUserId", "sessionId", "assetId" and "filePath" from the
/// manifest beside the capture, after the same id and path checks as a start. The caller must own the session:
/// owner, session, asset and the capture's location must all equal the manifest's, or nothing is salvaged.
/// Then the capture is salvaged (see recoverCapture), `now` becomes the stop time, and the restored session is
/// published to the manifest with its revision raised, so the salvage and what it left out are on the disk
/// before the app hears of them; the caller sends `snapshot` without raising the revision again.
RestoredCapture restoreCapture(const channels::EncodableValue &arguments, time::Instant now);

} // namespace tavoni
