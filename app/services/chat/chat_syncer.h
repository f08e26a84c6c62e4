#pragma once

#include "app/services/api/chat_answers.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tavoni {

class ChatStore;

/// The outcome of one history pull.
enum class ChatSyncResult {
    synced, // the history was read and merged
    skipped, // nothing was pulled: the conversation is gone or not yet known to the server
    gone, // the server says the conversation does not exist
    unreachable, // a request failed, or the account changed while pulling
};

/// Pulls the history of one conversation from the server into the store's merge, with at most one pull in flight
/// per conversation: asking again while one runs makes exactly one more pass after it, and every caller gets the
/// outcome of the last pass. A cursor the server names twice in one pass ends it as unreachable, as does a failed
/// read of the store. Never fails. UI thread only; must outlive its pulls.
class ChatSyncer
{
public:
    /// One page of a conversation's history after a cursor: (conversation id, after, limit, drop scope).
    using PageReader = std::function<QCoro::Task<ChatHistoryPage>(
        QString conversationId, std::optional<QString> after, int limit, std::optional<QString> dropScope)>;
    /// (lecture key, conversation id) of a conversation the server no longer has.
    using GoneCallback = std::function<void(const QString &lectureKey, const QString &conversationId)>;
    /// (conversation id, client ids) of turns the server settled while they were still open here.
    using ConcludedCallback = std::function<void(const QString &conversationId, const QSet<QString> &clientIds)>;

    static constexpr int pageSize = 100;
    /// The most pages one pass reads. A pass of `sync` that reaches it keeps what it merged, and the next one goes on
    /// from the watermark; `adoptLegacy`, which must hold the whole history, ends as unreachable.
    static constexpr int maxHistoryPages = 1000;

    ChatSyncer(ChatStore &store, PageReader readPage, GoneCallback gone, ConcludedCallback concluded);

    QCoro::Task<ChatSyncResult> sync(QString lectureKey, QString conversationId);
    /// Takes the whole server history and lets the store move the lecture's legacy rows into the conversation.
    QCoro::Task<ChatSyncResult> adoptLegacy(QString lectureKey, QString conversationId);

private:
    QCoro::Task<ChatSyncResult> once(QString lectureKey, QString conversationId);
    /// client id → attempt of every question of the conversation that has one.
    QCoro::Task<QHash<QString, qint64>> attemptsOf(QString conversationId);
    QCoro::Task<void> merge(int epoch, QString conversationId, QString lectureKey, QList<ChatMessage> rows,
        QHash<QString, qint64> attempts);

    ChatStore &m_store;
    PageReader m_readPage;
    GoneCallback m_gone;
    ConcludedCallback m_concluded;
    QHash<QString, async::Future<ChatSyncResult>> m_pulls;
    QSet<QString> m_pullAgain;
};

/// The highest server message number among the rows' ids ("msg_" and a number); ids of any other form are left out.
std::optional<qint64> highestMessageNumber(const QList<ChatMessage> &rows);

} // namespace tavoni
