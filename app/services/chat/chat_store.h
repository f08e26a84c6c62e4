#pragma once

#include "app/models/chat/chat_message.h"
#include "app/services/chat/chat_conv_holder.h"
#include "app/services/chat/chat_conversations.h"
#include "app/services/chat/chat_disk.h"
#include "app/services/chat/chat_legacy_rows.h"
#include "app/services/chat/chat_store_scope.h"
#include "app/services/chat/chat_unified_index.h"
#include "app/services/chat/chat_write_chain.h"
#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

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
    static constexpr time::Micros flushDelay = ChatWriteChain::flushDelay;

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
    using ConversationRef = ChatConversationRef;
    using AwaitingVerdict = ChatAwaitingVerdict;
    using UnresolvedRow = ChatUnresolvedRow;
    using UnifiedEntry = ChatUnifiedEntry;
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
    using Conv = ChatConvPtr;
    using Legacy = ChatLegacyPtr;
    /// Where a watch reads its rows and the signal that carries their changes.
    struct RowsSource
    {
        QCoro::Task<QList<ChatMessage>> (ChatStore::*load)(QString key);
        void (ChatStore::*changed)(const QString &key, const QList<ChatMessage> &rows);
    };

    /// Resets the store when the account changed since it last looked, and takes the signed-in one.
    void guardAccount();
    bool writable(const ChatConvHolder &conv, int epoch) const;
    QCoro::Task<Conv> conv(QString conversationId, std::optional<QString> lectureKey = std::nullopt);
    QCoro::Task<Legacy> legacyOf(QString lectureKey);
    QCoro::Task<QList<ChatMessage>> rowsOf(QString conversationId);
    QCoro::Task<QList<ChatMessage>> legacyRowsOf(QString lectureKey);
    std::unique_ptr<ChatRowsWatch> watchRows(const QString &key, RowsSource source, RowsCallback onRows);
    void keepWatch(ChatRowsWatch *watcher);
    void endWatches();
    void emitConv(const ChatConvHolder &conv);
    void emitLegacy(const ChatLegacyHolder &legacy);
    /// Whether the row is still one of a held conversation's (or legacy lecture's) rows.
    bool stillHeld(const StoredRowPtr &row) const;
    /// Takes a row out of the turn's writes and off the disk.
    void dropRow(const StoredRowPtr &row);

    std::shared_ptr<ChatDisk> m_disk;
    ChatStoreScope m_scope;
    ChatWriteChain m_writes;
    ChatConversations m_convs;
    ChatLegacyRows m_legacy;
    ChatUnifiedIndex m_unified;
    QList<QPointer<ChatRowsWatch>> m_watches;
};

/// The run's chat store; the composition root lends the one it owns (reading it from a container without it throws).
extern const state::ServiceProvider<ChatStore> chatStoreProvider;

} // namespace tavoni
