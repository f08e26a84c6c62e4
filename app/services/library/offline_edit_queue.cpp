/*
 * Stores writes for later as JSON texts in one preferences list and replays them in order while an
 * account is signed in and the device is online. `enqueueRequest` folds entries with the same
 * merge key into one; a flush has the runner start `runPass`, which sends a snapshot of the list
 * through `sendGated` and `sendOne` and then stores what must stay. An entry is identified by its
 * whole text, so rewriting it makes it a different entry. Sending suspends, so the list is read
 * anew afterwards instead of being trusted from the snapshot. `m_clearGeneration` ties the
 * clearing calls to writers that began before them.
 */
#include "app/services/library/offline_edit_queue.h"

#include "app/core/json_body.h"
#include "app/core/retry_jitter.h"
#include "app/services/session/device_owner.h"
#include "app/services/session/refresh_guard.h"
#include "app/services/study/edit_write_gate.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"
#include "platform/ids/ids.h"
#include "platform/log/log.h"
#include "platform/prefs/preferences.h"
#include "platform/time/clock.h"
#include "platform/time/iso8601.h"

#include <QJsonDocument>

#include <chrono>
#include <stdexcept>

namespace tavoni {

namespace {

const QString queueKey = QStringLiteral("offline_edit_queue_v1");
const QString baseKey = QStringLiteral("base_updated_at");
const QString offlineEditQueueTag = QStringLiteral("[offline-queue] ");
constexpr std::chrono::seconds connectivityFlushDelay { 2 };

// Broken JSON and JSON that is not an object both give nullopt. What follows is the caller's
// choice: `runPass` lets such an entry go, while the drop and reconcile methods keep it.
std::optional<QJsonObject> decodeObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

/// The entry's text with its keys in the order they are first written (Qt's own objects sort them).
QString encodeEntry(const QJsonObject &entry)
{
    static const QStringList order { QStringLiteral("queue_id"), QStringLiteral("method"), QStringLiteral("path"),
        QStringLiteral("body"), QStringLiteral("merge_key"), QStringLiteral("user_id"), QStringLiteral("enqueued_at") };
    JsonBody out = JsonBody::object();
    for (const QString &key : order) {
        if (entry.contains(key))
            out.insert(key, JsonBody(entry.value(key)));
    }
    // Keys outside the fixed order go last, so rewriting an entry loses none of its fields.
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (!order.contains(it.key()))
            out.insert(it.key(), JsonBody(it.value()));
    }
    return QString::fromUtf8(out.toJson());
}

std::optional<QueuedEdit> decodeEdit(const QString &text)
{
    const std::optional<QJsonObject> entry = decodeObject(text);
    return entry ? QueuedEdit::fromMap(*entry) : std::nullopt;
}

std::optional<time::Instant> timeOf(const QJsonValue &value)
{
    return value.isString() ? time::parseIso(value.toString()) : std::nullopt;
}

/// The old body with the new one's keys laid over it; the base time is the later of two, and a base the new save
/// does not carry is kept, so the merged write is never judged against an older server state than either.
QJsonObject mergeBodies(const QJsonObject &older, const QJsonObject &newer)
{
    QJsonObject merged = older;
    for (auto it = newer.begin(); it != newer.end(); ++it)
        merged.insert(it.key(), it.value());
    const QJsonValue oldBase = older.value(baseKey);
    const QJsonValue newBase = newer.value(baseKey);
    const std::optional<time::Instant> oldTime = timeOf(oldBase);
    const std::optional<time::Instant> newTime = timeOf(newBase);
    // With bases 10:00 and 10:05 the merged body carries 10:05, whichever side it came from.
    // Unless both parse, an old base that is present and not null wins even over a new one;
    // otherwise the new body's value stands.
    if (oldTime && newTime)
        merged.insert(baseKey, time::formatIso(*newTime > *oldTime ? *newTime : *oldTime));
    else if (!oldBase.isUndefined() && !oldBase.isNull())
        merged.insert(baseKey, oldBase);
    return merged;
}

// A study-check path takes its key from the lecture, whatever merge key the entry holds, so such
// writes for one lecture share a gate. Nullopt means the write needs no gate.
std::optional<QString> gateKeyOf(const QueuedEdit &edit)
{
    if (const std::optional<QString> lectureId = lectureIdOfStudyCheckPath(edit.path))
        return studyCheckQueueMergeKey(*lectureId);
    return edit.mergeKey;
}

// The path decides, except for `/api/v1/wrong-notes`, where the lecture is named in the body. A
// quiz attempt is matched by its session alone, so the caller has to supply the lecture's session
// ids.
bool belongsToLecture(const QJsonObject &entry, const QString &lectureId, const QSet<QString> &quizSessionIds)
{
    const QJsonValue pathValue = entry.value(QStringLiteral("path"));
    if (!pathValue.isString())
        return false;
    const QString path = pathValue.toString();
    if (lectureIdOfStudyCheckPath(path) == lectureId || lectureIdOfSelfCheckAttemptPath(path) == lectureId)
        return true;
    if (const std::optional<WrongNoteDeleteTarget> target = parseWrongNoteDeletePath(path))
        return target->lectureId == lectureId;
    if (path == u"/api/v1/wrong-notes") {
        const QJsonValue body = entry.value(QStringLiteral("body"));
        return body.isObject() && body.toObject().value(QStringLiteral("lecture_id")) == QJsonValue(lectureId);
    }
    const std::optional<QString> session = quizSessionIdOfAttemptPath(path);
    return session && quizSessionIds.contains(*session);
}

} // namespace

OfflineEditQueue::OfflineEditQueue(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_runner([this] { return runPass(); })
{
}

// The connectivity watcher and the timer hold callbacks that capture `this`, so both are dropped
// before the queue goes away.
OfflineEditQueue::~OfflineEditQueue()
{
    stopOfflineQueue();
}

QStringList OfflineEditQueue::readList() const
{
    return m_deps.preferences.getStringList(queueKey).value_or(QStringList());
}

void OfflineEditQueue::writeList(const QStringList &list)
{
    if (!m_deps.preferences.setStringList(queueKey, list))
        throw std::runtime_error("오프라인 편집 대기열을 저장하지 못했습니다.");
}

// Works on a freshly read list, since it may have changed during the send. A failed store raises
// nothing here; the pass's closing rewrite leaves the entry out again.
void OfflineEditQueue::removeEntry(const QString &text)
{
    QStringList list = readList();
    if (list.removeOne(text))
        m_deps.preferences.setStringList(queueKey, list);
}

// Nothing is awaited between reading the list and writing it, so no other queue call on this
// thread can slip in and have its change overwritten.
QCoro::Task<void> OfflineEditQueue::enqueueRequest(
    QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId, std::optional<QString> mergeKey)
{
    if (!isReplayableMethod(request.method) || !replayablePathSegments(request.path))
        throw std::invalid_argument("queued request is not a write under /api/v1/");
    const QStringList stored = readList();
    QJsonObject body = request.body;
    QStringList list;
    for (const QString &text : stored) {
        // Without a merge key nothing is decoded and every stored entry is kept, which also keeps
        // the unset `mergeKey` from being dereferenced.
        const std::optional<QJsonObject> entry = mergeKey ? decodeObject(text) : std::nullopt;
        if (!entry || entry->value(QStringLiteral("merge_key")) != QJsonValue(*mergeKey)) {
            list.append(text);
            continue;
        }
        // The matched entry is left out of the list and its body goes underneath: stored {a:1,
        // b:1} and new {b:2} give {a:1, b:2}. The merged write takes a new id and joins the end of
        // the queue.
        body = mergeBodies(entry->value(QStringLiteral("body")).toObject(), body);
    }

    JsonBody entry = JsonBody::object(
        { { QStringLiteral("queue_id"), ids::newUuidV4() }, { QStringLiteral("method"), request.method },
            { QStringLiteral("path"), request.path }, { QStringLiteral("body"), JsonBody(QJsonValue(body)) } });
    if (mergeKey)
        entry.insert(QStringLiteral("merge_key"), *mergeKey);
    const std::optional<QString> userId = ownerUserId ? ownerUserId : readDeviceOwnerId(m_deps.preferences);
    if (userId)
        entry.insert(QStringLiteral("user_id"), *userId);
    entry.insert(QStringLiteral("enqueued_at"), time::formatIso(time::clock().now()));
    list.append(QString::fromUtf8(entry.toJson()));

    // A writer that began before a clear, or for an account that is no longer the signed-in one, stores nothing:
    // not even the removal of the entries it merged.
    const std::optional<QString> current = RefreshGuard::currentAccountId();
    // While someone is signed in, a missing `ownerUserId` does not match them either, so an entry
    // that relied on the device owner above is stored only when no account is current.
    if (clearGeneration != m_clearGeneration || (current && current != ownerUserId))
        co_return;
    writeList(list);
}

QCoro::Task<void> OfflineEditQueue::flushIfOnline()
{
    const async::Future<void> served = m_runner.request();
    co_await served;
}

// Decides for each entry of the snapshot whether it stays. With no account, no connection or a
// connectivity check that throws, the pass ends before touching the queue.
QCoro::Task<void> OfflineEditQueue::runPass()
{
    if (!RefreshGuard::currentAccountId())
        co_return;
    try {
        if (m_deps.connectivity.isOffline())
            co_return;
    } catch (...) {
        co_return;
    }
    const QStringList snapshot = readList();
    if (snapshot.isEmpty())
        co_return;
    const AccountStamp stamp = RefreshGuard::captureAccount();
    if (!stamp.accountId)
        co_return;

    QSet<QString> keep;
    // Keeps writes of one path in order. For queued writes A1, B1, A2 where A1 must be retried, A2
    // is kept unsent while B1 still goes out.
    QSet<QString> blockedPaths;
    bool stopped = false;
    for (const QString &text : snapshot) {
        if (stopped) {
            keep.insert(text);
            continue;
        }
        const std::optional<QueuedEdit> edit = decodeEdit(text);
        if (!edit)
            continue; // malformed: leaves the queue at the finish
        if (blockedPaths.contains(edit->path)) {
            keep.insert(text); // waits behind an earlier write of the same path
            continue;
        }
        QCoro::Task<SendResult> sending = sendGated(text, *edit, stamp);
        const SendResult result = co_await std::move(sending);
        switch (result) {
        case SendResult::retry:
            keep.insert(text);
            blockedPaths.insert(edit->path);
            break;
        // A 401 or a changed account concerns the whole queue, not this entry, so the rest of the
        // snapshot is kept without being sent.
        case SendResult::retryStopAuth:
        case SendResult::retryStopAccount:
            keep.insert(text);
            stopped = true;
            break;
        // `sendOne` leaves this entry in the list; it goes at the finish because it is not in
        // `keep`.
        case SendResult::dropClientError:
            log::write(offlineEditQueueTag + QStringLiteral("서버가 거절한 기록을 버립니다: ") + edit->method + u' '
                + edit->path);
            break;
        // `ok`, `dropConflict` and `alreadyGone` end here: `sendOne` has taken the entry out or
        // found it missing.
        default:
            break;
        }
    }

    // Entries enqueued during the pass are not in the snapshot and stay; of the snapshot only the kept ones do.
    const QSet<QString> seen(snapshot.begin(), snapshot.end());
    // Filtering the present list, not the snapshot, means entries removed during the pass do not
    // come back.
    const QStringList current = readList();
    QStringList finished;
    for (const QString &text : current) {
        if (!seen.contains(text) || keep.contains(text))
            finished.append(text);
    }
    if (finished != current)
        writeList(finished);
}

// Writes with a key take their turn at the gate under it; the others are sent directly. `sendOne`
// checks the queue and the account inside the turn, because both may change while it waits.
QCoro::Task<OfflineEditQueue::SendResult> OfflineEditQueue::sendGated(QString text, QueuedEdit edit, AccountStamp stamp)
{
    const std::optional<QString> key = gateKeyOf(edit);
    if (!key) {
        QCoro::Task<SendResult> sending = sendOne(text, edit, stamp);
        co_return co_await std::move(sending);
    }
    std::function<QCoro::Task<SendResult>()> action = [this, text, edit, stamp] { return sendOne(text, edit, stamp); };
    QCoro::Task<SendResult> turn = m_deps.gate.run<SendResult>(*key, std::move(action));
    co_return co_await std::move(turn);
}

QCoro::Task<OfflineEditQueue::SendResult> OfflineEditQueue::sendOne(QString text, QueuedEdit edit, AccountStamp stamp)
{
    // A study-check write sent before the bridge is installed would leave the local copy unacknowledged.
    if (gateKeyOf(edit) && (!m_sentAcknowledger || !m_conflictAcknowledger))
        co_return SendResult::retry;
    // The entry may have been merged, rewritten or cleared since the snapshot; sending it then
    // would replay an outdated body.
    if (!readList().contains(text))
        co_return SendResult::alreadyGone;
    const std::optional<QString> current = RefreshGuard::currentAccountId();
    if (!current || !RefreshGuard::isCurrentAccount(stamp))
        co_return SendResult::retryStopAccount;
    // Another user's entry does not stop the pass as a stale account does: it stays queued, and
    // later entries of the same path wait behind it.
    if (edit.userId && edit.userId != current)
        co_return SendResult::retry;

    http::Request request;
    request.method = edit.method.toLatin1();
    // Rebuilt from the checked segments, each encoded as one segment: the request cannot leave our API.
    request.url = QUrl(http::pathFromSegments(*replayablePathSegments(edit.path)));
    if (!edit.body.isEmpty())
        request.setJson(QJsonDocument(edit.body));

    SendResult result = SendResult::ok;
    QVariant response;
    try {
        QCoro::Task<QVariant> sending = m_deps.send(std::move(request));
        response = co_await std::move(sending);
    } catch (const http::RequestFailure &failure) {
        // No response counts as status 0 and so falls under the `status < 400` retry. For example,
        // 0, 429 and 503 are retried, while 404 and 422 drop the entry.
        const int status = failure.hasResponse() ? failure.status() : 0;
        if (status == 409)
            result = SendResult::dropConflict;
        else if (status == 401)
            result = SendResult::retryStopAuth;
        else if (status == 408 || status == 425 || status == 426 || status == 429 || status < 400 || status >= 500)
            result = SendResult::retry; // passing trouble, or no answer at all
        else
            result = SendResult::dropClientError;
    } catch (...) {
        // A failure of another kind says nothing about the server's verdict, so the entry is kept.
        result = SendResult::retry;
    }

    if (result == SendResult::ok) {
        // Removed before the acknowledgement is awaited, so a slow or failing acknowledger cannot
        // cause the write to be sent twice.
        removeEntry(text);
        if (m_sentAcknowledger) {
            try {
                QCoro::Task<void> acknowledging = m_sentAcknowledger(edit, response);
                co_await std::move(acknowledging);
            } catch (...) {
                // The write reached the server; a failed acknowledgement is healed by the next refresh.
            }
        }
    } else if (result == SendResult::dropConflict) {
        // The server has refused this version, so a replay would meet the same conflict; the
        // acknowledger is told after the entry is gone, and its failure changes nothing.
        removeEntry(text);
        if (m_conflictAcknowledger) {
            try {
                m_conflictAcknowledger(edit);
            } catch (...) {
            }
        }
    }
    co_return result;
}

// Besides watching for changes, flushes at once, so entries left from an earlier run need not wait
// for the connection to change.
void OfflineEditQueue::startOfflineQueue()
{
    m_deps.connectivity.watchChanges([this] { scheduleConnectivityFlush(); });
    async::spawn(flushIfOnline(), offlineEditQueueTag);
}

// An empty callback replaces the watcher, and a waiting flush is cancelled. A pass already under
// way is not ended by this.
void OfflineEditQueue::stopOfflineQueue()
{
    m_deps.connectivity.watchChanges({});
    if (m_connectivityTimer) {
        async::timers().cancel(m_connectivityTimer);
        m_connectivityTimer = 0;
    }
}

// Each change restarts the wait, so a flapping connection causes one flush: changes at 0 s and 1 s
// lead to a single one about two seconds after the second, apart from the jitter.
void OfflineEditQueue::scheduleConnectivityFlush()
{
    if (m_connectivityTimer)
        async::timers().cancel(m_connectivityTimer);
    m_connectivityTimer = async::timers().start(withRetryJitter(connectivityFlushDelay), [this] {
        // The timer has fired, so its id is forgotten before the flush; otherwise a later change
        // would cancel a finished timer.
        m_connectivityTimer = 0;
        async::spawn(flushIfOnline(), offlineEditQueueTag);
    });
}

QCoro::Task<void> OfflineEditQueue::clearQueue()
{
    // Moved on before the removal, so an enqueue holding the earlier number stores nothing even if
    // the removal fails.
    ++m_clearGeneration;
    if (!m_deps.preferences.remove(queueKey))
        throw std::runtime_error("오프라인 편집 대기열을 비우지 못했습니다.");
    co_return;
}

QCoro::Task<void> OfflineEditQueue::dropForOwner(QString ownerUserId)
{
    // Counts for writers of every owner, and also when no entry matches below.
    ++m_clearGeneration;
    const QStringList stored = readList();
    QStringList list;
    for (const QString &text : stored) {
        const std::optional<QJsonObject> entry = decodeObject(text);
        // A missing `user_id` reads as an empty string, so ownerless entries survive for any
        // non-empty `ownerUserId`.
        if (!entry || entry->value(QStringLiteral("user_id")).toString() != ownerUserId)
            list.append(text);
    }
    // The loop can only leave entries out, so equal sizes mean an unchanged list and no write is
    // needed.
    if (list.size() != stored.size())
        writeList(list);
    co_return;
}

// Returns how many entries of other users were removed. Unlike `dropForOwner` it leaves the clear
// generation alone, so enqueues under way can still store.
QCoro::Task<int> OfflineEditQueue::reconcileForUser(QString userId)
{
    if (userId.isEmpty())
        co_return 0;
    QStringList list;
    int dropped = 0;
    for (const QString &text : readList()) {
        const std::optional<QJsonObject> entry = decodeObject(text);
        const QJsonValue owner = entry ? entry->value(QStringLiteral("user_id")) : QJsonValue();
        if (!entry || !owner.isString() || owner.toString() == userId) {
            list.append(text); // undecodable, ownerless, of another type or this user's: kept
            continue;
        }
        ++dropped;
    }
    if (dropped == 0)
        co_return 0;
    // The hook hears of dropped edits only once the shorter list is stored; a failed store reports
    // 0.
    if (!m_deps.preferences.setStringList(queueKey, list))
        co_return 0;
    if (m_onEditsDropped) {
        try {
            m_onEditsDropped(dropped);
        } catch (...) {
        }
    }
    co_return dropped;
}

// An empty prefix matches every entry that decodes; undecodable ones stay.
QCoro::Task<void> OfflineEditQueue::dropByPathPrefix(QString pathPrefix)
{
    const QStringList stored = readList();
    QStringList list;
    for (const QString &text : stored) {
        const std::optional<QJsonObject> entry = decodeObject(text);
        if (entry && entry->value(QStringLiteral("path")).toString().startsWith(pathPrefix))
            continue;
        list.append(text);
    }
    if (list.size() != stored.size())
        writeList(list);
    co_return;
}

QCoro::Task<void> OfflineEditQueue::dropForLecture(QString lectureId, QSet<QString> quizSessionIds)
{
    const QStringList stored = readList();
    QStringList list;
    for (const QString &text : stored) {
        const std::optional<QJsonObject> entry = decodeObject(text);
        if (!entry || !belongsToLecture(*entry, lectureId, quizSessionIds))
            list.append(text);
    }
    if (list.size() != stored.size())
        writeList(list);
    co_return;
}

// Moves the base time of the queued writes under `mergeKey` forward, never back, so a replay is
// judged against the newest server state known here.
QCoro::Task<void> OfflineEditQueue::rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime)
{
    if (!baseTime)
        co_return;
    QStringList list = readList();
    bool changed = false;
    for (QString &text : list) {
        std::optional<QJsonObject> entry = decodeObject(text);
        if (!entry || entry->value(QStringLiteral("merge_key")) != QJsonValue(mergeKey))
            continue;
        QJsonObject body = entry->value(QStringLiteral("body")).toObject();
        const std::optional<time::Instant> stored = timeOf(body.value(baseKey));
        // A stored 10:05 survives a given 10:00 and gives way to 10:10. A missing or unreadable
        // stored time takes the given one.
        const QString base = time::formatIso(stored && !(*baseTime > *stored) ? *stored : *baseTime);
        if (body.value(baseKey) == QJsonValue(base))
            continue;
        body.insert(baseKey, base);
        entry->insert(QStringLiteral("body"), body);
        // The new text makes this a new entry: a pass that has yet to send the old text finds it
        // gone, and its finish keeps this one for a later pass.
        text = encodeEntry(*entry);
        changed = true;
    }
    if (changed)
        m_deps.preferences.setStringList(queueKey, list);
}

void OfflineEditQueue::setOnForeignEntriesDropped(std::function<void(int dropped)> hook)
{
    m_onEditsDropped = std::move(hook);
}

QCoro::Task<QList<QueuedEdit>> OfflineEditQueue::pendingEdits()
{
    // Every path starts with the empty prefix, so this returns all entries that decode.
    QCoro::Task<QList<QueuedEdit>> all = pendingEditsUnder(QString());
    co_return co_await std::move(all);
}

// Lists the edits in queue order without changing the queue; entries that do not decode are
// skipped.
QCoro::Task<QList<QueuedEdit>> OfflineEditQueue::pendingEditsUnder(QString pathPrefix)
{
    QList<QueuedEdit> edits;
    for (const QString &text : readList()) {
        const std::optional<QueuedEdit> edit = decodeEdit(text);
        if (edit && edit->path.startsWith(pathPrefix))
            edits.append(*edit);
    }
    co_return edits;
}

} // namespace tavoni
