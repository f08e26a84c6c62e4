#pragma once

#include "app/services/library/offline_edit_queue_services.h"
#include "app/services/library/queued_edit.h"
#include "platform/async/single_runner.h"
#include "platform/async/timers.h"
#include "platform/http/request.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavoni {

class EditWriteGate;
struct AccountStamp;

namespace prefs {
class Preferences;
}

/// The device's links as the offline edit queue needs them; the composition root connects it to the app's
/// connectivity state.
class QueueConnectivity
{
public:
    virtual ~QueueConnectivity() = default;
    /// Whether the device has no link at all; throws when that cannot be told.
    virtual bool isOffline() = 0;
    /// From now on calls `onChange` at every change of the links, in place of an earlier listener; an empty
    /// function stops listening.
    virtual void watchChanges(std::function<void()> onChange) = 0;
};

/// Sends one request through the backend client every other request uses (its token and interceptors): yields the
/// reply's data, fails as that client fails.
using QueuedEditSender = std::function<QCoro::Task<QVariant>(http::Request)>;

/// Keeps the small writes that did not reach the backend (study-check saves, wrong-note changes, quiz and
/// self-check attempts) in the preference store and replays them, in order, while someone is signed in and the
/// device is online. Shared by every account of the device; each entry remembers the account that made it. The
/// stored list is the only truth: every change reads it and writes it back without waiting in between, so changes
/// never interleave, and a replay pass never writes back from its snapshot alone. UI thread only.
class OfflineEditQueue final : public OfflineEditQueueServices, public OfflineEditQueueHooks
{
public:
    struct Dependencies
    {
        prefs::Preferences &preferences;
        /// The gate the study-check writer takes under the same keys.
        EditWriteGate &gate;
        QueueConnectivity &connectivity;
        QueuedEditSender send;
    };

    /// Told of a sent edit with the reply's data; awaited before the pass goes on.
    using SentAcknowledger = std::function<QCoro::Task<void>(QueuedEdit edit, QVariant response)>;
    /// Told of an edit the server refused as conflicting.
    using ConflictAcknowledger = std::function<void(QueuedEdit edit)>;

    explicit OfflineEditQueue(Dependencies dependencies);
    ~OfflineEditQueue() override;
    OfflineEditQueue(const OfflineEditQueue &) = delete;
    OfflineEditQueue &operator=(const OfflineEditQueue &) = delete;

    QCoro::Task<int> reconcileForUser(QString userId) override;
    void startOfflineQueue() override;
    void stopOfflineQueue() override;
    QCoro::Task<void> clearQueue() override;
    QCoro::Task<void> dropForOwner(QString ownerUserId) override;
    qint64 clearGeneration() const override { return m_clearGeneration; }
    QCoro::Task<void> dropByPathPrefix(QString pathPrefix) override;
    /// Refuses with std::invalid_argument a request that could never be replayed.
    QCoro::Task<void> enqueueRequest(QueuedRequest request, qint64 clearGeneration, std::optional<QString> ownerUserId,
        std::optional<QString> mergeKey) override;
    QCoro::Task<void> flushIfOnline() override;
    QCoro::Task<void> rewriteMergeKeyBase(QString mergeKey, std::optional<time::Instant> baseTime) override;
    void setOnForeignEntriesDropped(std::function<void(int dropped)> hook) override;

    /// Every account's queued edits in queue order, malformed entries left out.
    QCoro::Task<QList<QueuedEdit>> pendingEdits();
    /// The queued edits whose path begins with `pathPrefix`, in queue order: what a copy laid over server data must
    /// still show.
    QCoro::Task<QList<QueuedEdit>> pendingEditsUnder(QString pathPrefix);
    QCoro::Task<void> dropForLecture(QString lectureId, QSet<QString> quizSessionIds) override;
    /// Flushes 2 to 3 s after the last of a burst of connectivity changes.
    void scheduleConnectivityFlush();

    /// Installed by the study-check bridge after sign-in; until both are, study-check writes wait in the queue.
    void setSentAcknowledger(SentAcknowledger acknowledger) { m_sentAcknowledger = std::move(acknowledger); }
    void setConflictAcknowledger(ConflictAcknowledger acknowledger)
    {
        m_conflictAcknowledger = std::move(acknowledger);
    }

private:
    enum class SendResult { ok, dropConflict, retry, retryStopAuth, dropClientError, retryStopAccount, alreadyGone };

    QStringList readList() const;
    /// Stores `list`; throws when the store cannot keep it.
    void writeList(const QStringList &list);
    /// Removes the first entry equal to `text`; failures are ignored.
    void removeEntry(const QString &text);
    QCoro::Task<void> runPass();
    QCoro::Task<SendResult> sendGated(QString text, QueuedEdit edit, AccountStamp stamp);
    QCoro::Task<SendResult> sendOne(QString text, QueuedEdit edit, AccountStamp stamp);

    Dependencies m_deps;
    qint64 m_clearGeneration = 0;
    async::SingleRunner m_runner;
    async::Timers::Id m_connectivityTimer = 0;
    SentAcknowledger m_sentAcknowledger;
    ConflictAcknowledger m_conflictAcknowledger;
    std::function<void(int)> m_onEditsDropped;
};

} // namespace tavoni
