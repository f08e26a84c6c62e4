#pragma once

#include "app/services/api/account_records.h"
#include "app/services/audio/usage_report_client.h"
#include "platform/async/single_runner.h"
#include "platform/state/service.h"
#include "platform/time/instant.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <functional>

namespace tavoni {

namespace prefs {
class Preferences;
}
namespace time {
class Clock;
}

/// The optional storage saver: switched on, it frees the local audio of lectures not played on this device for
/// sixty days. A sweep runs at most once every six hours and is reported to the backend whether the saver is on or
/// off. UI thread only.
class StorageSaverService
{
public:
    struct Parts
    {
        prefs::Preferences &preferences;
        time::Clock &clock;
        /// Deletes the local audio of the lecture with that server id; answers the bytes it freed.
        std::function<QCoro::Task<qint64>(QString taskId)> freeLectureAudio;
        UsageReportClient api;
    };

    static inline const QString enabledKey = QStringLiteral("storage_saver_enabled");
    /// The time of the last sweep, UTC, as ISO-8601 text.
    static inline const QString lastSweptKey = QStringLiteral("storage_saver_last_swept");
    static constexpr time::Micros minimumSweepGap = std::chrono::hours(6);
    /// How long a lecture must have gone unplayed before its audio is freed.
    static constexpr time::Micros idleBeforeFreeing = std::chrono::days(60);

    explicit StorageSaverService(Parts parts);

    /// Off unless the user switched it on.
    bool isEnabled() const;
    /// Throws `PreferenceWriteError` when the preference store could not keep it.
    void setEnabled(bool enabled);

    /// One run of the saver, when six hours have passed since the last one (or its time cannot be read). Sweeps
    /// asked for while one runs are served by one more run after it, which the six hours then hold back.
    QCoro::Task<void> sweep();

private:
    QCoro::Task<void> sweepWhenDue();
    QCoro::Task<void> report(StorageSaverReport sweep);

    Parts m_parts;
    async::SingleRunner m_sweeps;
};

/// The run's storage saver, made with the composition and lent to the container.
extern const state::ServiceProvider<StorageSaverService> storageSaverServiceProvider;

} // namespace tavoni
