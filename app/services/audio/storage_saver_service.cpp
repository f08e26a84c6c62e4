/*
 * Frees the local audio of long-unplayed lectures and reports the result to the backend. Requests
 * go through a single runner, so runs do not overlap and each one sees the time its predecessor
 * stored. A run that is due deletes lecture by lecture if the saver is on, stores its time, then
 * sends the report. Failed deletions and failed reports are logged and do not fail the sweep.
 */
#include "app/services/audio/storage_saver_service.h"

#include "app/core/exception_type_name.h"
#include "app/core/preference_write_error.h"
#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/installed_service.h"
#include "platform/async/spawn.h"
#include "platform/db/query.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QVariantMap>

namespace tavoni {

namespace {

const QString storageSaverServiceTag = QStringLiteral("[StorageSaver] ");

} // namespace

StorageSaverService::StorageSaverService(Parts parts)
    : m_parts(std::move(parts))
    , m_sweeps([this] { return sweepWhenDue(); })
{
}

bool StorageSaverService::isEnabled() const
{
    return m_parts.preferences.getBool(enabledKey).value_or(false);
}

void StorageSaverService::setEnabled(bool enabled)
{
    if (!m_parts.preferences.setBool(enabledKey, enabled))
        throw PreferenceWriteError(enabledKey);
}

QCoro::Task<void> StorageSaverService::sweep()
{
    async::Future<void> served = m_sweeps.request();
    co_await served;
}

QCoro::Task<void> StorageSaverService::sweepWhenDue()
{
    // Read once: the gap check, the cutoff, the stored time and the report all use the moment the
    // run began, however long the deletions take.
    const time::Instant now = m_parts.clock.now();
    // A stored time that cannot be read does not hold the sweep back.
    const std::optional<QString> stored = m_parts.preferences.getString(lastSweptKey);
    const std::optional<time::Instant> lastSwept = stored ? time::parseIso(*stored) : std::nullopt;
    // After a sweep at 08:00, one at 13:59 returns here and one at 14:00 runs.
    if (lastSwept && now - *lastSwept < minimumSweepGap)
        co_return;

    // Also read once, so a switch flipped during a deletion changes neither this run nor its
    // report.
    const bool enabled = isEnabled();
    int count = 0;
    qint64 freed = 0;
    if (enabled) {
        const time::Instant cutoff = now - idleBeforeFreeing;
        const std::vector<LectureEntity> idle = LocalDatabase::instance()
                                                    .collection<LectureEntity>()
                                                    .query()
                                                    .where(LectureQueries::lastPlayedAtLessThan(cutoff))
                                                    .findAll();
        for (const LectureEntity &lecture : idle) {
            const QString taskId = *lecture.serverId;
            qint64 bytes = 0;
            try {
                QCoro::Task<qint64> freeing = m_parts.freeLectureAudio(taskId);
                bytes = co_await std::move(freeing);
            } catch (...) {
                // Audio that cannot be deleted frees nothing; the other lectures still go.
                log::write(storageSaverServiceTag + QStringLiteral("강의 음성 삭제 실패(건너뜀): ")
                    + exceptionTypeName(std::current_exception()));
            }
            // Only lectures that gave up bytes count: results of 0, 5 MB, a failure and 3 MB make
            // a count of 2 and 8 MB freed.
            if (bytes > 0) {
                freed += bytes;
                ++count;
            }
        }
    }
    // Stored whether the saver is on or off: a sweep that ran holds the next one back either way.
    m_parts.preferences.setString(lastSweptKey, time::formatIso(now));
    // Comes after the time is stored, because asking for the client can wait long; an app closed
    // meanwhile has already noted this sweep.
    QCoro::Task<void> reported
        = report({ .sweptAt = now, .deletedCount = count, .freedBytes = freed, .enabled = enabled });
    co_await std::move(reported);
}

// Takes the report by value, so it stays alive in the coroutine across the waits.
QCoro::Task<void> StorageSaverService::report(StorageSaverReport sweep)
{
    try {
        QCoro::Task<ApiService *> asked = m_parts.api();
        ApiService *api = co_await std::move(asked);
        if (!api) {
            // The sweep is done either way; its report has nobody to go in the name of.
            log::write(storageSaverServiceTag + QStringLiteral("로그인 세션이 없어 정리 보고를 보내지 않음"));
            co_return;
        }
        QCoro::Task<void> sent = api->postStorageSaver(std::move(sweep));
        co_await std::move(sent);
    } catch (...) {
        // Not retried: the next sweep reports itself.
        log::write(storageSaverServiceTag + QStringLiteral("정리 보고 실패(무시): ")
            + async::describeFailure(std::current_exception()));
    }
}

const state::ServiceProvider<StorageSaverService> storageSaverServiceProvider { QStringLiteral("storageSaverService"),
    state::Lifetime::KeepAlive, requireInstalled<StorageSaverService>("the storage saver") };

} // namespace tavoni
