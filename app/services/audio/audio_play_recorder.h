#pragma once

#include "app/services/audio/playback_services.h"
#include "app/services/audio/usage_report_client.h"
#include "platform/async/single_runner.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <vector>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace time {
class Clock;
}

/// The record of each start of lecture audio on this device: stored as a play event with the lecture's
/// last-played stamp, reported to the backend in batches while the device copy belongs to the signed-in account,
/// and kept a week after it was played, so the prefetch can ask what was played lately. UI thread only.
class AudioPlayRecorder final : public PlayEventFlush
{
public:
    struct Parts
    {
        /// Where the device owner is read.
        prefs::Preferences &preferences;
        time::Clock &clock;
        UsageReportClient api;
    };

    /// Events in one report, oldest first.
    static constexpr std::int64_t batchLimit = 200;
    /// How long a reported event is kept after it was played; also the window of `wasPlayedWithin7d`.
    static constexpr time::Micros retention = std::chrono::days(7);

    explicit AudioPlayRecorder(Parts parts);

    /// Stores one play of the lecture (`source`: kPlaySourceLocal or kPlaySourceStream) and stamps the lecture's
    /// row as played now; nothing for a lecture deleted for good in this run.
    QCoro::Task<void> recordPlayStart(QString source, QString taskId);
    /// Reports the oldest unsent events, then lets reported ones older than the retention go. Flushes asked for
    /// while one runs are served by one more run after it, so no event is reported twice.
    QCoro::Task<void> flush() override;
    /// Deletes every play event of the lecture.
    QCoro::Task<void> purgeLecture(QString taskId);
    /// Whether the lecture was played within the retention window, reported or not.
    QCoro::Task<bool> wasPlayedWithin7d(QString taskId);

private:
    QCoro::Task<void> sendOneBatch();
    bool deviceBelongsToSignedInAccount() const;
    QCoro::Task<bool> report(QVariantList events);
    void cleanupOld();

    Parts m_parts;
    async::SingleRunner m_flushes;
};

} // namespace tavoni
