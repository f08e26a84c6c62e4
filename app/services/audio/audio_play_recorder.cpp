/*
 * Stores play events in the local database and carries them to the backend in batches.
 * recordPlayStart only writes locally; flush goes through m_flushes, whose job is sendOneBatch: it
 * checks the account, reads unsent events, reports them, marks those the backend took and then
 * ages out old ones. A failed report leaves its events unmarked, so a later run picks them up
 * again. The account and the event rows can change while a report is out, so both are checked
 * again inside the transaction that marks the events.
 */
#include "app/services/audio/audio_play_recorder.h"

#include "app/core/exception_type_name.h"
#include "app/data/audio_play_event_entity.h"
#include "app/data/lecture_entity.h"
#include "app/data/local_database.h"
#include "app/services/api/api_service.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/purged_lectures.h"
#include "app/services/session/refresh_guard.h"
#include "platform/db/query.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QVariantMap>

namespace tavoni {

namespace {

using Event = AudioPlayEventEntity;

const QString audioPlayRecorderTag = QStringLiteral("[AudioPlayRecorder] ");

// Dereferences taskId, playedAt and source without a check, so it may only be given events that
// have all three, as recordPlayStart stores them.
QVariantMap reportOf(const Event &event)
{
    return { { QStringLiteral("task_id"), *event.taskId },
        { QStringLiteral("played_at"), time::formatIso(*event.playedAt) }, { QStringLiteral("source"), *event.source },
        { QStringLiteral("played_duration_seconds"), qint64(event.playedDurationSeconds) } };
}

} // namespace

// The runner's job captures `this`, so the recorder must stay alive and at its address while a
// flush can run.
AudioPlayRecorder::AudioPlayRecorder(Parts parts)
    : m_parts(std::move(parts))
    , m_flushes([this] { return sendOneBatch(); })
{
}

QCoro::Task<void> AudioPlayRecorder::recordPlayStart(QString source, QString taskId)
{
    // Read once, so the event and the lecture's stamp carry the same instant.
    const time::Instant playedAt = m_parts.clock.now();
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) {
        // Asked inside the transaction, beside the writes it guards; a refusal leaves both the
        // event and the lecture row untouched.
        if (!PurgedLectures::allowsWrite(taskId, PurgedLectures::noRequestDeparted))
            return;
        Event event;
        event.taskId = taskId;
        event.playedAt = playedAt;
        event.source = source;
        database.collection<Event>().put(txn, event);
        const db::Collection<LectureEntity> lectures = database.collection<LectureEntity>();
        std::optional<LectureEntity> lecture
            = lectures.query().where(LectureQueries::serverIdEqualTo(taskId)).findFirst();
        // Without a local row for the lecture the event is still kept and reported; only the stamp
        // is skipped.
        if (lecture) {
            lecture->lastPlayedAt = playedAt;
            lectures.put(txn, *lecture);
        }
    });
    co_return;
}

QCoro::Task<void> AudioPlayRecorder::flush()
{
    // Ends with the run that serves this request; a report that fails does not throw here, because
    // `report` turns it into false.
    async::Future<void> served = m_flushes.request();
    co_await served;
}

QCoro::Task<void> AudioPlayRecorder::purgeLecture(QString taskId)
{
    db::Database &database = LocalDatabase::instance();
    database.writeTxn([&](db::WriteTxn &txn) { AudioPlayEventQueries::deleteOfTask(database, txn, taskId); });
    co_return;
}

QCoro::Task<bool> AudioPlayRecorder::wasPlayedWithin7d(QString taskId)
{
    // Uses the same retention as cleanupOld, so an event inside the window has not been aged out.
    // Changing one without the other would make this answer false for plays already deleted.
    co_return AudioPlayEventQueries::playedAfter(LocalDatabase::instance(), taskId, m_parts.clock.now() - retention);
}

QCoro::Task<void> AudioPlayRecorder::sendOneBatch()
{
    if (!deviceBelongsToSignedInAccount())
        co_return;
    // One run takes at most batchLimit events: with 450 waiting, it reports 200 and leaves 250 to
    // later runs.
    const std::vector<Event> events = AudioPlayEventQueries::withSentMark(LocalDatabase::instance(), false, batchLimit);
    // Nothing sent, nothing aged out: reported events wait for a flush that had something to report.
    if (events.empty())
        co_return;
    QVariantList batch;
    std::vector<std::int64_t> ids;
    for (const Event &event : events) {
        batch.append(reportOf(event));
        ids.push_back(event.id);
    }
    // Taken before the report suspends, so that a change of account during the wait shows when the
    // stamp is compared below.
    const AccountStamp stamp = RefreshGuard::captureAccount();
    QCoro::Task<bool> reported = report(std::move(batch));
    const bool taken = co_await std::move(reported);
    if (taken) {
        // Re-read inside the transaction: an event purged while the report was out stays deleted, and after an
        // account change this device no longer speaks for the account that took them.
        db::Database &database = LocalDatabase::instance();
        database.writeTxn([&](db::WriteTxn &txn) {
            if (!RefreshGuard::isCurrentAccount(stamp))
                return;
            const db::Collection<Event> collection = database.collection<Event>();
            std::vector<Event> marked;
            for (std::optional<Event> &event : collection.getAll(ids)) {
                if (!event)
                    continue;
                event->sentToServer = true;
                marked.push_back(*event);
            }
            collection.putAll(txn, marked);
        });
    }
    // Runs after a failed report too, since it removes only events that were already reported.
    cleanupOld();
}

bool AudioPlayRecorder::deviceBelongsToSignedInAccount() const
{
    try {
        const std::optional<QString> signedIn = RefreshGuard::currentAccountId();
        const std::optional<QString> owner = readDeviceOwnerId(m_parts.preferences);
        // Two empty optionals compare equal, so without the test of `signedIn` a device with no
        // owner and nobody signed in would pass.
        return signedIn && !signedIn->isEmpty() && owner == signedIn;
    } catch (...) {
        // An account or owner that cannot be read counts as a mismatch: nothing is reported and
        // the events wait.
        return false;
    }
}

QCoro::Task<bool> AudioPlayRecorder::report(QVariantList events)
{
    try {
        QCoro::Task<ApiService *> asked = m_parts.api();
        ApiService *api = co_await std::move(asked);
        if (!api)
            co_return false;
        QCoro::Task<void> sent = api->postAudioPlayBatch(std::move(events));
        co_await std::move(sent);
        co_return true;
    } catch (...) {
        // The events stay unsent and go with a later flush.
        log::write(audioPlayRecorderTag + QStringLiteral("재생 기록 전송 실패(다음에 다시): ")
            + exceptionTypeName(std::current_exception()));
        co_return false;
    }
}

void AudioPlayRecorder::cleanupOld()
{
    db::Database &database = LocalDatabase::instance();
    const time::Instant cutoff = m_parts.clock.now() - retention;
    database.writeTxn([&](db::WriteTxn &txn) {
        // Ids are collected first and removed after the loop, within one transaction. A reported
        // event played eight days ago goes, one played six days ago stays.
        std::vector<std::int64_t> ids;
        for (const Event &event : AudioPlayEventQueries::sentBefore(database, cutoff))
            ids.push_back(event.id);
        database.collection<Event>().removeAll(txn, ids);
    });
}

} // namespace tavoni
