#pragma once

#include "app/core/account_boundary.h"
#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_disk.h"
#include "platform/async/future.h"
#include "platform/async/serial_chain.h"
#include "platform/async/timers.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

/// A live view of one conversation's (or one lecture's legacy) rows; dropping it stops the delivery.
class ChatRowsWatch : public QObject
{
    Q_OBJECT
};

/// The one in-memory home of the signed-in account's chat rows, mirrored to the local database. Memory is the
/// truth while the app runs: every change lands in memory, is published at once and is written afterwards on one
/// ordered chain, and a failed write is logged without undoing anything. Changes carry the account epoch their
/// operation read when it started; anything of an older epoch is dropped, in memory and at the disk. Streamed
/// answer text reaches the disk at most about once a second; every other change at once. UI thread only.
class ChatStore : public QObject
{
    Q_OBJECT

public:
    static constexpr time::Micros flushDelay = std::chrono::seconds(1);

    struct Turn
    {
        std::optional<ChatMessage> answer;
        ChatMessage question;
    };
    /// What `updateTurn` does to a turn: either function may be left empty. `answer` gets the answer (none when the
    /// turn has no answer row) and returns none to delete it.
    struct TurnChange
    {
        std::function<ChatMessage(const ChatMessage &)> question;
        std::function<std::optional<ChatMessage>(const std::optional<ChatMessage> &)> answer;
        /// Streamed text only: written by the flush timer instead of at once.
        bool contentOnly = false;
    };
    struct ConversationRef
    {
        QString conversationId;
        QString lectureId;
        bool operator==(const ConversationRef &) const = default;
    };
    struct AwaitingVerdict
    {
        QString clientId;
        QString conversationId;
        QString lectureId;
        bool operator==(const AwaitingVerdict &) const = default;
    };
    struct UnresolvedRow
    {
        QString conversationId;
        QString lectureId;
        ChatMessage row;
    };
    struct UnifiedEntry
    {
        QString id;
        bool phoneOnly = false;
        std::optional<ChatConvRecord> record;
        QList<ChatMessage> rows;
    };
    using RowsCallback = std::function<void(const QList<ChatMessage> &)>;

    explicit ChatStore(std::shared_ptr<ChatDisk> disk, QObject *parent = nullptr);
    ~ChatStore() override;

    /// The account epoch the store's next change runs in: after an account switch the store has not noticed yet, the
    /// one that change will open. Callers pass it back to the changes they make.
    int accountEpoch() const;

    /// False when it stored nothing: the epoch is stale, the conversation went or its lecture was purged.
    QCoro::Task<bool> addTurn(QString clientId, QString text, QString conversationId, time::Instant createdAt,
        int epoch, QString lectureKey, std::optional<ChatScope> scope);
    /// The turn after the change and its return onto the turn grid; none when the epoch is stale, the conversation
    /// takes no changes or no question has the client id.
    QCoro::Task<std::optional<Turn>> updateTurn(int epoch, QString conversationId, QString clientId, TurnChange change);
    QCoro::Task<std::optional<Turn>> turn(QString conversationId, QString clientId);
    /// Whether a question after the client id's one was not refused as not sent.
    QCoro::Task<bool> hasLaterQuestion(QString conversationId, QString clientId);
    /// Folds one batch of server history into the conversation; returns the client ids whose answer the server
    /// settled while the turn was still open or in flight.
    QCoro::Task<QSet<QString>> applyServerRows(int epoch, QString conversationId, QString lectureKey,
        QList<ChatMessage> serverRows, QHash<QString, qint64> attemptsAtFetch, std::optional<qint64> highestNumber);

    /// Nothing when the account changed since `epoch` was read.
    QCoro::Task<void> createConversation(int epoch, QString conversationId, QString lectureKey);
    /// Also revives a gone conversation.
    QCoro::Task<void> updateRecord(int epoch, QString conversationId, QString lectureKey,
        std::function<ChatConvRecord(const ChatConvRecord &)> change);
    /// With `wait` it completes once the disk deletion ran, and fails when it failed.
    QCoro::Task<void> dropConversation(int epoch, QString conversationId, bool wait);
    QCoro::Task<QList<ChatMessage>> read(QString conversationId);
    QCoro::Task<std::optional<ChatConvRecord>> record(QString conversationId);
    /// The rows of a conversation already in memory; never loads. The queries that only read answer as an empty store
    /// after an account switch; the next change does the reset (a reset from inside a screen's refresh would publish
    /// empty snapshots into it).
    std::optional<QList<ChatMessage>> peek(const QString &conversationId) const;
    /// Delivers the rows once loaded and after every change, while the returned watch lives; silent when the
    /// account changed during the load.
    std::unique_ptr<ChatRowsWatch> watch(const QString &conversationId, RowsCallback onRows);
    /// The lecture's conversation with the newest row, in memory or on disk.
    QCoro::Task<std::optional<QString>> latestConversationId(QString lectureKey);
    bool hasUnresolvedWithoutClientId(const QString &conversationId) const;
    QList<ConversationRef> awaitingHistory() const;
    QList<AwaitingVerdict> awaitingVerdict() const;
    /// The open rows to take up again at start.
    QCoro::Task<QList<UnresolvedRow>> unresolved();
    /// Forgets a lecture's chat in memory and on disk; completes after the disk deletion ran.
    QCoro::Task<void> clearLecture(QString lectureKey);
    /// Forgets everything, including streamed text not yet written; queued writes then write nothing. Watches made
    /// before it deliver its empty rows and nothing after.
    void reset();
    /// The account wipe's first step: `reset`, then the disk is off limits until `openAfterWipe`. Loads meanwhile
    /// answer empty and keep nothing, and no change is taken or written, so nothing of the leaving account comes
    /// back from the disk before its rows are cleared.
    void resetForWipe();
    /// The wipe's last step, after the clear or its failure.
    void openAfterWipe();
    /// Writes the pending streamed text now and waits until every queued disk task has run.
    QCoro::Task<void> flush();

    QCoro::Task<bool> hasLegacy(QString lectureKey);
    std::unique_ptr<ChatRowsWatch> watchLegacy(const QString &lectureKey, RowsCallback onRows);
    QCoro::Task<void> discardLegacy(int epoch, QString lectureKey);
    /// Moves the lecture's legacy rows into the conversation; with server rows only those the server also holds.
    QCoro::Task<void> adoptLegacy(
        int epoch, QString lectureKey, QString conversationId, std::optional<QList<ChatMessage>> serverRows);

    /// Every unified conversation on disk in memory, once per account epoch.
    QCoro::Task<void> ensureUnifiedLoaded();
    QList<UnifiedEntry> unifiedSnapshot();
    /// Unified conversations with rows that the server has but no server list showed yet.
    QStringList unifiedAwaitingConfirm();
    void markUnifiedSeen(int epoch, const QStringList &ids);

Q_SIGNALS:
    /// Every change of a conversation's rows, delivered inside the call that made it.
    void conversationChanged(const QString &conversationId, const QList<ChatMessage> &rows);
    void legacyChanged(const QString &lectureKey, const QList<ChatMessage> &rows);
    /// Unified conversations changed; all changes of one synchronous stretch give one event.
    void unifiedChanged();

private:
    using Conv = std::shared_ptr<ChatConvHolder>;
    using Legacy = std::shared_ptr<ChatLegacyHolder>;
    struct Load
    {
        quint64 token = 0;
        std::optional<async::Future<Conv>> future;
    };

    void guardAccount();
    /// The account changed since the store last looked; the next change resets it.
    bool accountIsStale() const;
    void keepWatch(ChatRowsWatch *watcher);
    void endWatches();
    bool writable(const ChatConvHolder &conv, int epoch) const;
    QCoro::Task<Conv> conv(QString conversationId, std::optional<QString> lectureKey = std::nullopt);
    QCoro::Task<Conv> load(QString conversationId, std::optional<QString> lectureKey, int epoch, quint64 token);
    QCoro::Task<Legacy> legacyOf(QString lectureKey);
    void emitConv(const ChatConvHolder &conv);
    void emitLegacy(const ChatLegacyHolder &legacy);
    void notifyUnified();
    bool phoneOnly(const ChatConvHolder &conv);

    ChatWriteGate captureGate() const;
    async::Future<void> enqueue(std::function<QCoro::Task<void>()> task);
    void enqueueGated(std::function<QCoro::Task<void>(ChatWriteGate)> task);
    void enqueueRowWrite(StoredRows rows);
    void enqueueRecordWrite(const Conv &conv, ChatConvRecord record);
    static QCoro::Task<void> putRecordTask(
        std::shared_ptr<ChatDisk> disk, Conv conv, ChatConvRecord record, ChatWriteGate gate);
    static QCoro::Task<void> rowWriteTask(
        std::shared_ptr<ChatDisk> disk, StoredRows rows, ChatWriteGate gate, QPointer<ChatStore> self);
    static QCoro::Task<void> dropTask(std::shared_ptr<ChatDisk> disk, Conv conv, ChatConvRecord gone,
        ChatWriteGate gate, std::shared_ptr<std::exception_ptr> failure, QPointer<ChatStore> self);
    /// Whether the row is still one of a held conversation's (or legacy lecture's) rows.
    bool stillHeld(const StoredRowPtr &row) const;
    async::Future<void> enqueueDrop(const Conv &conv, ChatConvRecord gone, std::shared_ptr<std::exception_ptr> failure);
    static QCoro::Task<void> mergeWriteTask(std::shared_ptr<ChatDisk> disk, Conv conv, StoredRows rows,
        std::optional<ChatConvRecord> record, ChatWriteGate gate);
    void deleteStoredRow(const StoredRowPtr &row);
    void forgetDirty(const StoredRows &rows);
    void forgetDirtyIf(const std::function<bool(const StoredRow &)> &predicate);
    void markDirty(const StoredRows &rows);
    void flushDirty();
    void cancelFlushTimer();

    StoredRowPtr normalizeTurn(
        ChatConvHolder &conv, const StoredRowPtr &question, StoredRowPtr answer, bool questionLeads);
    void deriveRecord(const Conv &conv, const std::optional<ChatMessage> &answer, const ChatMessage &question);

    static QCoro::Task<void> deleteLectureTask(
        std::shared_ptr<ChatDisk> disk, QString lectureKey, std::shared_ptr<QHash<QString, int>> clearing);

    std::shared_ptr<ChatDisk> m_disk;
    /// Shared with the gates of queued writes, which may run after the store is gone.
    std::shared_ptr<int> m_epoch = std::make_shared<int>(0);
    std::optional<AccountStamp> m_stamp;
    /// Between a wipe's reset and the end of its clear.
    bool m_sealed = false;
    QList<QPointer<ChatRowsWatch>> m_watches;
    QHash<QString, Conv> m_convs;
    QStringList m_convOrder;
    QHash<QString, Load> m_loads;
    quint64 m_nextLoad = 0;
    QHash<QString, Legacy> m_legacy;
    StoredRows m_dirty;
    /// Rows whose write failed, and gone conversations whose drop failed: the next flush writes or drops them
    /// again (not at once, so a disk that keeps failing is not hammered).
    StoredRows m_unwritten;
    QHash<QString, Conv> m_undropped;
    std::optional<async::Timers::Id> m_flushTimer;
    async::SerialChain m_chain;
    bool m_unifiedNotifyPending = false;
    std::optional<async::Future<void>> m_unifiedLoad;
    int m_unifiedLoadEpoch = -1;
    int m_unifiedLoadedEpoch = -1;
    QSet<QString> m_unconfirmedUnified;
    /// Lecture clears whose disk delete has not run yet, by lecture; shared with the queued deletes.
    std::shared_ptr<QHash<QString, int>> m_clearing = std::make_shared<QHash<QString, int>>();
    /// The number of the last clear of each lecture; a load that began before it read rows the clear took.
    QHash<QString, quint64> m_lastClear;
    quint64 m_clears = 0;
    /// Whether rows of `lectureKey` read since clear number `since` are ones a clear took.
    bool clearedSince(const QString &lectureKey, quint64 since) const;
};

/// The run's chat store; the composition root lends the one it owns (reading it from a container without it throws).
extern const state::ServiceProvider<ChatStore> chatStoreProvider;

} // namespace tavoni
