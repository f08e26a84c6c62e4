#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/providers/chat/chat_folders.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/intro_tour_counters.h"
#include "app/services/api/api_service.h"
#include "app/services/chat/chat_service.h"
#include "app/services/chat/chat_store.h"
#include "platform/async/future.h"
#include "platform/async/next_turn.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tavoni::test {

/// A chat service whose answers a test sets beforehand: rows it shows by hand, what the device and the server know
/// of a lecture's conversations, and gates that hold the server's list or a history pull until released. Every
/// call is written to `calls` as "<operation> <argument>".
class FakeChatService final : public ChatService
{
public:
    /// Rows of a conversation, or of a lecture's legacy rows under "legacy:<lecture>".
    class Watch final : public ChatRowsWatch
    {
    public:
        QString key;
        ChatStore::RowsCallback onRows;
    };

    FakeChatService(ChatStore &store, ApiService &api, ListParseLedger &ledger)
        : ChatService(store, api, ledger, [] { return QString(); })
    {
    }

    static QString legacyKey(const QString &lectureId) { return QStringLiteral("legacy:") + lectureId; }

    /// Shows `rows` under `key` to every live watch of it, and from now on to new ones.
    void setRows(const QString &key, const QList<ChatMessage> &rows)
    {
        m_rows.insert(key, rows);
        for (const QPointer<Watch> &watch : std::as_const(m_watches)) {
            if (watch && watch->key == key)
                watch->onRows(rows);
        }
    }
    int liveWatches(const QString &key) const
    {
        return int(std::count_if(m_watches.cbegin(), m_watches.cend(),
            [&key](const QPointer<Watch> &watch) { return watch && watch->key == key; }));
    }

    QCoro::Task<void> start() override { co_return; }
    void onAppResumed() override { calls.append(QStringLiteral("resume")); }
    void close() override
    {
        closed = true;
        ChatService::close();
    }

    std::unique_ptr<ChatRowsWatch> watch(const QString &conversationId, ChatStore::RowsCallback onRows) override
    {
        return watchKey(conversationId, std::move(onRows));
    }
    std::unique_ptr<ChatRowsWatch> watchLegacy(const QString &lectureKey, ChatStore::RowsCallback onRows) override
    {
        return watchKey(legacyKey(lectureKey), std::move(onRows));
    }

    QCoro::Task<ChatSyncResult> sync(QString, QString conversationId) override
    {
        calls.append(QStringLiteral("sync ") + conversationId);
        if (syncGate) {
            async::Future<void> open = syncGate->future();
            co_await open;
        }
        co_return syncResult;
    }
    QCoro::Task<ChatSyncResult> adoptLegacy(QString lectureKey, QString conversationId) override
    {
        calls.append(QStringLiteral("adopt ") + lectureKey + QLatin1Char('>') + conversationId);
        failIfAsked(QStringLiteral("adoptLegacy"));
        co_return adoptResult;
    }
    QCoro::Task<bool> hasLegacy(QString lectureKey) override
    {
        failIfAsked(QStringLiteral("hasLegacy"));
        co_return legacy.contains(lectureKey);
    }
    QCoro::Task<std::optional<QString>> latestLocalConversationId(QString lectureKey) override
    {
        failIfAsked(QStringLiteral("latestLocalConversationId"));
        if (!localLatest.contains(lectureKey))
            co_return std::nullopt;
        co_return localLatest.value(lectureKey);
    }
    QCoro::Task<void> discardLegacy(QString lectureKey) override
    {
        calls.append(QStringLiteral("discard ") + lectureKey);
        co_return;
    }
    bool canDelete(const QString &conversationId) override { return !busy.contains(conversationId); }
    bool isBusy(const QString &conversationId) override { return busy.contains(conversationId); }
    QCoro::Task<ChatSendResult> send(QString clientId, QString text, QString conversationId, bool newChat, QString,
        std::optional<ChatScope> scope) override
    {
        lastScope = scope;
        calls.append(QStringLiteral("send ") + conversationId
            + (newChat ? QStringLiteral(" new ") : QStringLiteral(" ")) + text);
        lastClientId = clientId;
        if (sendGate) {
            async::Future<void> open = sendGate->future();
            co_await open;
        }
        if (failSends)
            throw std::runtime_error("the disk could not be read");
        co_return nextSendResult();
    }
    QCoro::Task<ChatSendResult> resend(QString clientId, QString conversationId, QString) override
    {
        calls.append(QStringLiteral("resend ") + conversationId);
        lastClientId = clientId;
        co_return nextSendResult();
    }
    QCoro::Task<bool> hasUnsent(QString conversationId) override
    {
        failIfAsked(QStringLiteral("hasUnsent"));
        co_return unsent.contains(conversationId);
    }
    QCoro::Task<LectureChats> fetchLectureChats(QString lectureId) override
    {
        calls.append(QStringLiteral("list ") + lectureId);
        if (listGate) {
            async::Future<void> open = listGate->future();
            co_await open;
        }
        if (!serverList)
            throw std::runtime_error("offline");
        // A copy: returning the member itself would move it out, and the next listing would name no conversation.
        const LectureChats listed = *serverList;
        co_return listed;
    }
    QCoro::Task<void> reviveFromList(QString, QString conversationId) override
    {
        calls.append(QStringLiteral("revive ") + conversationId);
        co_return;
    }
    QCoro::Task<void> trashConversation(QString conversationId) override
    {
        calls.append(QStringLiteral("trash ") + conversationId);
        Q_EMIT conversationGone(conversationId);
        co_return;
    }
    QCoro::Task<ChatConversation> updateConversation(
        QString conversationId, std::optional<bool> pinned, std::optional<QString> title) override
    {
        calls.append(QStringLiteral("update ") + conversationId);
        if (pinned)
            updates.append(QStringLiteral("pinned=") + (*pinned ? QStringLiteral("true") : QStringLiteral("false")));
        if (title)
            updates.append(QStringLiteral("title=") + *title);
        if (failUpdates)
            throw std::runtime_error("the server refused the change");
        co_return ChatConversation { .id = conversationId };
    }

    QCoro::Task<void> purgeConversation(QString conversationId) override
    {
        calls.append(QStringLiteral("purge ") + conversationId);
        co_return;
    }
    QCoro::Task<void> confirmExists(QString conversationId) override
    {
        calls.append(QStringLiteral("confirm ") + conversationId);
        co_return;
    }
    QCoro::Task<void> restoreConversation(QString conversationId) override
    {
        calls.append(QStringLiteral("restore ") + conversationId);
        co_return;
    }

    /// What the updates asked for, in order: "pinned=<true|false>" and "title=<title>".
    QStringList updates;
    bool failUpdates = false;
    /// The server's list of each lecture's conversations; none: the request fails.
    std::optional<LectureChats> serverList = LectureChats {};
    std::optional<async::Promise<void>> listGate;
    std::optional<async::Promise<void>> syncGate;
    std::optional<async::Promise<void>> sendGate;
    ChatSyncResult syncResult = ChatSyncResult::synced;
    ChatSyncResult adoptResult = ChatSyncResult::synced;
    QSet<QString> legacy;
    QHash<QString, QString> localLatest;
    QSet<QString> unsent;
    QSet<QString> busy;
    /// The results of the next sends, in order; a send without one finishes.
    QList<ChatSendResult> sendResults;
    /// How many watches of each key were ever made.
    QHash<QString, int> watchesMade;
    QString lastClientId;
    std::optional<ChatScope> lastScope;
    QStringList calls;
    bool closed = false;
    /// Local steps that throw as a failing disk read would: "hasLegacy", "latestLocalConversationId", "hasUnsent",
    /// "adoptLegacy".
    QSet<QString> failing;
    /// Sends throw, as one whose store read failed does.
    bool failSends = false;

private:
    void failIfAsked(const QString &step) const
    {
        if (failing.contains(step))
            throw std::runtime_error("the disk could not be read");
    }

    ChatSendResult nextSendResult()
    {
        return sendResults.isEmpty() ? ChatSendResult(ChatSendFinished {}) : sendResults.takeFirst();
    }

    std::unique_ptr<ChatRowsWatch> watchKey(const QString &key, ChatStore::RowsCallback onRows)
    {
        ++watchesMade[key];
        auto watch = std::make_unique<Watch>();
        watch->key = key;
        watch->onRows = std::move(onRows);
        m_watches.append(watch.get());
        // Like the store, the first snapshot comes after the caller has its handle.
        if (m_rows.contains(key)) {
            async::postToNextTurn([self = QPointer<Watch>(watch.get()), rows = m_rows.value(key)] {
                if (self)
                    self->onRows(rows);
            });
        }
        return watch;
    }

    QHash<QString, QList<ChatMessage>> m_rows;
    QList<QPointer<Watch>> m_watches;
};

/// Folders known by hand; none until a test names them.
class FakeChatFolders final : public ChatFolders
{
public:
    KnownFolderIds knownFolderIds() const override { return known; }
    void dropGoneFolder(const std::optional<QString> &folderId) override
    {
        dropped.append(folderId.value_or(QStringLiteral("-")));
    }

    KnownFolderIds known;
    QStringList dropped;
};

/// Counts the chat questions the tour was told of.
class RecordingTourCounters final : public IntroTourCounters
{
public:
    void recordChatSend(const QString &lectureId) override { chatSends.append(lectureId); }
    void recordQuizAnswer(const QString &) override { }
    QStringList chatSends;
};

/// Counts what the chat state asked the chat lists to reload.
class RecordingChatLists final : public ChatListRefresh
{
public:
    void invalidateLectureChats(const std::optional<QString> &lectureId) override
    {
        reloads.append(QStringLiteral("lecture ") + lectureId.value_or(QStringLiteral("*")));
    }
    void refreshAllChats() override { reloads.append(QStringLiteral("all")); }
    void invalidateTrashedChats() override { reloads.append(QStringLiteral("trash")); }

    QStringList reloads;
};

} // namespace tavoni::test
