/*
 * Stores one row of ticks and server stamp per lecture and lets views follow it. Writes go through
 * writeLectureData or through the two static functions that work in a caller's open transaction;
 * they read the row again inside the transaction, so the decision rests on the row being replaced.
 * Device writes keep the later stamp, while a server snapshot replaces the row only if it
 * supersedes it. A StudyCheckWatch reads the value again at each change of the collection and
 * passes it on when it differs from the last one told.
 */
#include "app/services/library/study_check_repository.h"

#include "app/data/local_database.h"
#include "app/data/study_check_entity.h"
#include "app/services/session/lecture_data_write.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <qcoro/qcorotask.h>

namespace tavoni {

namespace {

const QString studyCheckRepositoryTag = QStringLiteral("[study-check] ");

// No row gives none, while a row without ticks gives a value with an empty list; callers rely on
// the difference to tell a missing copy from an unticked one.
std::optional<StudyCheckValue> valueOf(const std::optional<StudyCheckEntity> &row)
{
    if (!row)
        return std::nullopt;
    return StudyCheckValue { row->checkedIndices, row->updatedAt };
}

// A lecture keeps its row id across writes, so nothing that remembered the row loses it.
void putRow(db::Database &database, db::WriteTxn &txn, const QString &lectureId, const QList<qint64> &indices,
    std::optional<time::Instant> updatedAt, const std::optional<StudyCheckEntity> &existing)
{
    StudyCheckEntity row = StudyCheckEntity::of(lectureId, indices, updatedAt);
    if (existing)
        row.id = existing->id;
    database.collection<StudyCheckEntity>().put(txn, row);
}

} // namespace

StudyCheckWatch::StudyCheckWatch(QString lectureId, OnValue onValue, OnError onError, QObject *parent)
    : QObject(parent)
    , m_lectureId(std::move(lectureId))
    , m_onValue(std::move(onValue))
    , m_onError(std::move(onError))
{
    bool following = false;
    if (db::Database *database = LocalDatabase::tryInstance()) {
        try {
            // The watcher covers the whole collection, so a change to another lecture also
            // schedules a step here; the comparison in emitCurrent keeps that silent.
            connect(database->collection<StudyCheckEntity>().watch(), &db::ChangeWatcher::changed, this,
                async::guarded(studyCheckRepositoryTag, [this] { schedule(Step::emit); }));
            following = true;
        } catch (const std::exception &failure) {
            if (m_onError)
                m_onError(QString::fromUtf8(failure.what()));
        }
    }
    // A QCoro task starts running at once, so `onValue` is first called before this constructor
    // returns, when the caller does not have the watch yet.
    schedule(Step::emit);
    // Writes committed before the watch began may still have their change signals queued; one emission after they
    // settled keeps the first value from being a stale one.
    if (following)
        schedule(Step::settleThenEmit);
}

// Runs the scheduled steps strictly one after another; the watch may be deleted by any of its calls.
struct StudyCheckWatchSteps
{
    static QCoro::Task<void> drain(QPointer<StudyCheckWatch> self)
    {
        // Marks the loop as running while it waits. Steps scheduled meanwhile join the deque and
        // are taken by this loop, so two loops never interleave.
        self->m_draining = true;
        while (!self->m_steps.empty()) {
            const StudyCheckWatch::Step step = self->m_steps.front();
            // Taken off before the step runs, because the callback may delete the watch and its
            // deque with it.
            self->m_steps.pop_front();
            if (step == StudyCheckWatch::Step::settleThenEmit) {
                QCoro::Task<void> settled = LocalDatabase::settleWritesBeforeWatch();
                co_await std::move(settled);
                // The pointer becomes null when the watch is deleted during the wait; no member
                // may be touched after that.
                if (!self)
                    co_return;
            }
            self->emitCurrent();
            if (!self)
                co_return;
        }
        self->m_draining = false;
    }
};

void StudyCheckWatch::schedule(Step step)
{
    m_steps.push_back(step);
    if (!m_draining)
        async::spawn(StudyCheckWatchSteps::drain(this), QStringLiteral("[study-check] "));
}

void StudyCheckWatch::emitCurrent()
{
    std::optional<StudyCheckValue> value;
    try {
        value = StudyCheckRepository().read(m_lectureId);
    } catch (const std::exception &failure) {
        if (m_onError)
            m_onError(QString::fromUtf8(failure.what()));
        // The last told value stays as it was, so the next successful read is still compared with
        // what the listener knows.
        return;
    }
    // `m_last` is none both before the first call and after none was told; the flag tells the two
    // apart, so a lecture without a row is still reported once.
    if (m_emitted && sameStudyCheckPayload(m_last, value))
        return;
    // Stored before the call, since `onValue` may delete the watch and nothing of it may be used
    // afterwards.
    m_emitted = true;
    m_last = value;
    m_onValue(value);
}

std::optional<StudyCheckValue> StudyCheckRepository::read(const QString &lectureId) const
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return std::nullopt;
    return valueOf(StudyCheckQueries::ofLecture(*database, lectureId));
}

StudyCheckWatch *StudyCheckRepository::watch(const QString &lectureId, QObject *context,
    StudyCheckWatch::OnValue onValue, StudyCheckWatch::OnError onError) const
{
    return new StudyCheckWatch(lectureId, std::move(onValue), std::move(onError), context);
}

void StudyCheckRepository::setItems(const QString &lectureId, const QMap<qint64, bool> &toggles)
{
    if (toggles.isEmpty())
        return;
    writeLectureData(lectureId, PurgedLectures::noRequestDeparted, [&](db::Database &database, db::WriteTxn &txn) {
        // Read inside the transaction, so the toggles are laid over the latest ticks and not over
        // a value the view read earlier.
        const std::optional<StudyCheckValue> current = valueOf(StudyCheckQueries::ofLecture(database, lectureId));
        const QList<qint64> ticked = applyPreloadToggles(current ? current->indices : QList<qint64>(), toggles);
        writeDeviceValueInOpenTxn(
            database, txn, lectureId, ticked, current ? current->updatedAt : std::optional<time::Instant>());
    });
}

void StudyCheckRepository::acknowledgeServer(const QString &lectureId, const QList<qint64> &sentIndices,
    const std::function<bool()> &stillWanted, std::optional<time::Instant> serverUpdatedAt)
{
    writeLectureData(lectureId, stillWanted, [&](db::Database &database, db::WriteTxn &txn) {
        // Passing no indices keeps the row's own. If ticks 1 and 2 were sent and the row now holds
        // 1, 2 and 3, it keeps all three and takes the stamp.
        writeDeviceValueInOpenTxn(database, txn, lectureId, std::nullopt, serverUpdatedAt, sentIndices);
    });
}

bool StudyCheckRepository::applyServerSnapshot(
    const QString &lectureId, const StudyCheckValue &server, const std::function<bool()> &stillWanted)
{
    return writeLectureData(lectureId, stillWanted, [&](db::Database &database, db::WriteTxn &txn) {
        return applyServerSnapshotInOpenTxn(database, txn, lectureId, server);
    });
}

void StudyCheckRepository::restoreIfMissing(const QString &lectureId, const StudyCheckValue &value)
{
    writeLectureData(lectureId, PurgedLectures::noRequestDeparted, [&](db::Database &database, db::WriteTxn &txn) {
        // The test and the write share one transaction, so ticks that reached the row in the
        // meantime are not replaced by the older queued ones.
        if (!StudyCheckQueries::ofLecture(database, lectureId))
            putRow(database, txn, lectureId, value.indices, value.updatedAt, std::nullopt);
    });
}

// Removes rows and nothing else. What keeps a later snapshot out is the entry in PurgedLectures,
// which this method does not make.
void StudyCheckRepository::purgeLecture(const QString &lectureId)
{
    db::Database *database = LocalDatabase::tryInstance();
    if (!database)
        return;
    database->writeTxn([&](db::WriteTxn &txn) { StudyCheckQueries::deleteOfLecture(*database, txn, lectureId); });
}

void StudyCheckRepository::writeDeviceValueInOpenTxn(db::Database &database, db::WriteTxn &txn,
    const QString &lectureId, std::optional<QList<qint64>> indices, std::optional<time::Instant> serverUpdatedAt,
    const QList<qint64> &indicesIfMissing)
{
    const std::optional<StudyCheckEntity> row = StudyCheckQueries::ofLecture(database, lectureId);
    // Given indices win, even an empty list; then the row's ticks; the fallback serves a lecture
    // without a row.
    const QList<qint64> next = indices ? *indices : row ? row->checkedIndices : indicesIfMissing;
    // The stamp does not go back: an answer that arrives late with an earlier time leaves the
    // row's time in place.
    const std::optional<time::Instant> stamp
        = laterServerStamp(row ? row->updatedAt : std::optional<time::Instant>(), serverUpdatedAt);
    putRow(database, txn, lectureId, next, stamp, row);
}

bool StudyCheckRepository::applyServerSnapshotInOpenTxn(
    db::Database &database, db::WriteTxn &txn, const QString &lectureId, const StudyCheckValue &server)
{
    // Asked here as well because a caller with its own transaction, such as
    // SyncService::writePage, does not come through writeLectureData.
    if (PurgedLectures::contains(lectureId))
        return false;
    const std::optional<StudyCheckEntity> row = StudyCheckQueries::ofLecture(database, lectureId);
    if (!serverSnapshotSupersedes(valueOf(row), server))
        return false;
    putRow(database, txn, lectureId, server.indices, server.updatedAt, row);
    return true;
}

} // namespace tavoni
