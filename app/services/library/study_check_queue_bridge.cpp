/*
 * Writes ticks to the device copy first, then queues the copy's whole set as one request per
 * lecture, in a step run by the gate that the queue's sends share. The queue calls back with the
 * outcome: an accepted request moves the copy's stamp on, a refused one raises the lecture's
 * conflict epoch and fetches the server's value. save() notes the epoch and the queue's clear
 * generation before it waits, refresh() notes the tick clock and the account, and both compare
 * them afterwards to find out whether a late step still applies. install() connects the callbacks.
 */
#include "app/services/library/study_check_queue_bridge.h"

#include "app/models/sample_lecture_id.h"
#include "app/services/api/api_edit_request.h"
#include "app/services/library/offline_edit_queue.h"
#include "app/services/library/pending_lecture_edits.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/async/spawn.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>

namespace tavoni {

namespace {

const QString studyCheckQueueBridgeTag = QStringLiteral("[study-check] ");

/// A burst of ticks wakes the queue once, this long after its last tick.
constexpr std::chrono::milliseconds queueWakeDelay { 600 };

/// A queued edit of an account other than the signed-in one.
bool ownedByAnotherAccount(const QueuedEdit &edit)
{
    const std::optional<QString> current = RefreshGuard::currentAccountId();
    // An edit without an owner, or a moment with nobody signed in, does not count as another
    // account's, so such an edit is still handled.
    return edit.userId && current && *edit.userId != *current;
}

QList<qint64> sentIndicesOf(const QueuedEdit &edit)
{
    QList<qint64> indices;
    for (const QJsonValue index : edit.body.value(QStringLiteral("checked_indices")).toArray()) {
        if (index.isDouble())
            indices.append(index.toInteger());
    }
    return indices;
}

// Accepts the two shapes in which an answer can hold a JSON object. Anything else gives none, and
// onSent then leaves the copy alone.
std::optional<QJsonObject> answerObjectOf(const QVariant &response)
{
    if (response.typeId() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(response.toMap());
    if (response.typeId() == QMetaType::QJsonObject)
        return response.toJsonObject();
    return std::nullopt;
}

} // namespace

StudyCheckQueueBridge::StudyCheckQueueBridge(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

StudyCheckQueueBridge::~StudyCheckQueueBridge()
{
    // The timer's callback holds `this`, so a pending wake must not outlive the bridge.
    if (m_wake)
        async::timers().cancel(m_wake);
}

QCoro::Task<bool> StudyCheckQueueBridge::save(
    QString lectureId, QMap<qint64, bool> toggles, std::optional<QString> userId)
{
    if (toggles.isEmpty() || isSampleLectureId(lectureId))
        co_return true;
    // Both are read before the first wait. queueCopy compares them with the values of its own turn
    // at the gate and gives up when a conflict or a clearing of the queue came between.
    const qint64 epoch = epochOf(lectureId);
    const qint64 clearGeneration = m_deps.queue.clearGeneration();
    m_localEdits.toggleStarted(lectureId, epoch);
    bool written = false;
    bool enqueued = false;
    try {
        // The copy is written before the wait for the gate, so the tick is stored even if queueing
        // is slow or fails.
        m_copies.setItems(lectureId, toggles);
        written = true;
        // The step writes through a pointer to `enqueued` in this coroutine's frame, which stays
        // alive because the turn is awaited below.
        std::function<QCoro::Task<void>()> step = [this, lectureId, epoch, clearGeneration, userId, &enqueued] {
            return queueCopy(lectureId, epoch, clearGeneration, userId, &enqueued);
        };
        QCoro::Task<void> turn = m_deps.gate.run<void>(studyCheckQueueMergeKey(lectureId), std::move(step));
        co_await std::move(turn);
    } catch (...) {
        // The tick is in the copy or it is not; either way the next save or refresh heals the queue.
    }
    // Reached after a failure too, since the catch above swallows it. Without this call the save
    // would count as on its way for good and keep server values out.
    m_localEdits.toggleSettled(lectureId, epoch);
    if (enqueued)
        scheduleWake();
    // Tells about the copy alone: a save that was written but could not be queued still answers
    // true.
    co_return written;
}

// Queues what the copy holds at its turn, not the toggles of one save. Two quick saves therefore
// may both send the set with both ticks, under the same merge key.
QCoro::Task<void> StudyCheckQueueBridge::queueCopy(
    QString lectureId, qint64 epoch, qint64 clearGeneration, std::optional<QString> userId, bool *enqueued)
{
    // A conflict since the tick: its refetch decides what the copy holds.
    if (epochOf(lectureId) != epoch)
        co_return;
    // Stops when someone other than the ticks' owner is signed in. With nobody signed in the
    // request is still queued, under `userId`.
    const std::optional<QString> signedIn = RefreshGuard::currentAccountId();
    if (signedIn && signedIn != userId)
        co_return;
    if (m_deps.queue.clearGeneration() != clearGeneration)
        co_return;
    const std::optional<StudyCheckValue> copy = m_copies.read(lectureId);
    if (!copy)
        co_return;
    QCoro::Task<std::optional<QString>> choosing = firstSaveIdFor(lectureId, *copy);
    const std::optional<QString> firstSaveId = co_await std::move(choosing);
    const ApiEditRequest request = studyCheckPutRequest(lectureId, copy->indices, copy->updatedAt, firstSaveId);
    QCoro::Task<void> enqueueing
        = m_deps.queue.enqueueRequest(request, clearGeneration, userId, studyCheckQueueMergeKey(lectureId));
    co_await std::move(enqueueing);
    *enqueued = true;
}

QCoro::Task<std::optional<QString>> StudyCheckQueueBridge::firstSaveIdFor(QString lectureId, StudyCheckValue copy)
{
    // A stamp means the server has already confirmed a state of this lecture, so the request needs
    // no first-save id.
    if (copy.updatedAt)
        co_return std::nullopt;
    // Every first save of a lecture carries one id until the server answered, so the server knows a repeat.
    QCoro::Task<PendingLectureEdits> reading = PendingLectureEdits::forLecture(lectureId, m_deps.queue);
    const PendingLectureEdits pending = co_await std::move(reading);
    if (pending.pendingFirstSave)
        co_return pending.pendingFirstSave->firstSaveId;
    co_return newStudyCheckFirstSaveId();
}

void StudyCheckQueueBridge::scheduleWake()
{
    // Each call starts the delay anew: with saves finishing at 0, 400 and 900 ms, the queue wakes
    // once, at 1500 ms.
    if (m_wake)
        async::timers().cancel(m_wake);
    m_wake = async::timers().start(queueWakeDelay, [this] {
        // Cleared first, so that neither a later save nor the destructor cancels a timer that has
        // already fired.
        m_wake = 0;
        async::spawn(m_deps.queue.flushIfOnline(), studyCheckQueueBridgeTag);
    });
}

QCoro::Task<bool> StudyCheckQueueBridge::queuedFor(QString lectureId)
{
    QCoro::Task<PendingLectureEdits> reading = PendingLectureEdits::forLecture(lectureId, m_deps.queue);
    const PendingLectureEdits pending = co_await std::move(reading);
    co_return pending.hasStudyCheck;
}

QCoro::Task<void> StudyCheckQueueBridge::refresh(QString lectureId, bool overwrite, bool wakeQueue)
{
    if (isSampleLectureId(lectureId))
        co_return;
    try {
        // Sending first gives queued ticks a chance to leave the queue; one still waiting there
        // would block the fetched value below.
        if (wakeQueue) {
            QCoro::Task<void> flushing = m_deps.queue.flushIfOnline();
            co_await std::move(flushing);
        }
        // Read after the flush and before the fetch. A tick made from here on gets a higher clock,
        // and the guard at the write then refuses the fetched value.
        const qint64 fetchClock = m_localEdits.toggleClock();
        const AccountStamp account = RefreshGuard::captureAccount();
        QCoro::Task<bool> queuedAtStart = queuedFor(lectureId);
        const bool queued = co_await std::move(queuedAtStart);
        // Judged before the fetch and remembered, because a request queued now may be sent while
        // the fetch travels. The queue would then look empty afterwards although the fetched value
        // may lack those ticks.
        const bool blocked = !m_localEdits.allowsServerSnapshot(lectureId, fetchClock, queued, epochOf(lectureId));
        QCoro::Task<StudyCheckValue> fetching = m_deps.fetch(lectureId);
        const StudyCheckValue server = co_await std::move(fetching);
        QCoro::Task<bool> queuedNow = queuedFor(lectureId);
        const bool queuedAfter = co_await std::move(queuedNow);
        if (!overwrite && (blocked || queuedAfter))
            co_return;
        // Asked again inside the write: a tick or a conflict may come between the answer and the write.
        m_copies.applyServerSnapshot(lectureId, server, [this, lectureId, fetchClock, account] {
            // The queue was judged above, or `overwrite` set it aside, hence the false. The epoch
            // is read anew, so saves begun before a conflict do not hold up the refresh which that
            // conflict started.
            return RefreshGuard::isCurrentAccount(account)
                && m_localEdits.allowsServerSnapshot(lectureId, fetchClock, false, epochOf(lectureId));
        });
    } catch (...) {
        // The copy stays as it was; the next opening of the view asks again.
    }
}

QCoro::Task<void> StudyCheckQueueBridge::restore(QString lectureId)
{
    if (isSampleLectureId(lectureId))
        co_return;
    try {
        // Spares the reading of the queue when a copy exists. restoreIfMissing looks again inside
        // its transaction, since a tick may create the copy during the wait.
        if (m_copies.read(lectureId))
            co_return;
        QCoro::Task<PendingLectureEdits> reading = PendingLectureEdits::forLecture(lectureId, m_deps.queue);
        const PendingLectureEdits pending = co_await std::move(reading);
        if (pending.studyCheck)
            m_copies.restoreIfMissing(lectureId, { pending.studyCheck->indices, pending.studyCheck->baseUpdatedAt });
    } catch (...) {
    }
}

QCoro::Task<void> StudyCheckQueueBridge::onSent(QueuedEdit edit, QVariant response)
{
    const std::optional<QString> lectureId = lectureIdOfStudyCheckPath(edit.path);
    const std::optional<QJsonObject> answer = answerObjectOf(response);
    if (edit.method != QStringLiteral("PUT") || !lectureId || !answer || ownedByAnotherAccount(edit))
        co_return;
    const AccountStamp account = RefreshGuard::captureAccount();
    StudyCheckValue server;
    try {
        server = parseStudyCheckPayload(*answer);
    } catch (...) {
        co_return;
    }
    // This step and the next have a try of their own, so a failed write of the stamp does not keep
    // the queued request from getting its new base.
    try {
        // The copy keeps its own indices, which may hold ticks newer than the ones sent; only the stamp moves on.
        m_copies.acknowledgeServer(
            *lectureId, sentIndicesOf(edit), [account] { return RefreshGuard::isCurrentAccount(account); },
            server.updatedAt);
    } catch (...) {
    }
    try {
        // A newer queued request of the lecture was based on the stamp this answer replaces.
        QCoro::Task<void> rewriting
            = m_deps.queue.rewriteMergeKeyBase(studyCheckQueueMergeKey(*lectureId), server.updatedAt);
        co_await std::move(rewriting);
    } catch (...) {
    }
    // The function and the id are passed as arguments, not captured: the coroutine frame keeps its
    // own copies, which last beyond the temporary lambda and the bridge.
    if (m_deps.refreshListFields)
        async::spawn(
            [](std::function<QCoro::Task<void>(QString)> refresh, QString id) -> QCoro::Task<void> {
                try {
                    QCoro::Task<void> refreshing = refresh(id);
                    co_await std::move(refreshing);
                } catch (...) {
                }
            }(m_deps.refreshListFields, *lectureId),
            studyCheckQueueBridgeTag);
}

void StudyCheckQueueBridge::onConflict(QueuedEdit edit)
{
    const std::optional<QString> lectureId = lectureIdOfStudyCheckPath(edit.path);
    if (!lectureId || ownedByAnotherAccount(edit))
        return;
    // Raised before the refresh starts: a save begun under epoch 0 finds 1 at its turn and queues
    // nothing, and the refresh no longer counts it as on its way.
    m_conflictEpoch.insert(*lectureId, epochOf(*lectureId) + 1);
    async::spawn(refresh(*lectureId, true, false), studyCheckQueueBridgeTag);
}

void StudyCheckQueueBridge::install()
{
    // Both handlers hold `this`, so uninstall() has to run before the bridge is destroyed while
    // the queue lives on.
    m_deps.queue.setSentAcknowledger(
        [this](QueuedEdit edit, QVariant response) { return onSent(std::move(edit), std::move(response)); });
    m_deps.queue.setConflictAcknowledger([this](QueuedEdit edit) { onConflict(std::move(edit)); });
}

void StudyCheckQueueBridge::uninstall()
{
    m_deps.queue.setSentAcknowledger({});
    m_deps.queue.setConflictAcknowledger({});
}

} // namespace tavoni
