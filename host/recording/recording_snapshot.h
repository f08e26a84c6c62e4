#pragma once

#include "host/recording/capture_recovery.h"
#include "platform/channels/encodable_value.h"

#include <QString>

#include <cstdint>
#include <filesystem>

namespace tavoni {

/// What one recording session tells about itself; the recorder publishes it, answers it and writes it beside the
/// capture as the manifest.
struct RecordingSnapshotFields
{
    QString sessionId;
    QString assetId;
    QString ownerUserId;
    std::filesystem::path capturePath;
    QString state;
    std::int64_t revision = 0;
    std::int64_t durationMs = 0;
    QString startedAt;
    QString stoppedAt;
    QString error;
    channels::EncodableMap input;
    /// The salvage of an earlier capture, when the session was restored from one.
    const CaptureRecovery *recovery = nullptr;
};

/// The snapshot map with every key the app reads, as the recorder's channel carries it.
channels::EncodableMap makeRecordingSnapshot(const RecordingSnapshotFields &fields);

} // namespace tavoni
