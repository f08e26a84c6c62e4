#pragma once

#include "app/models/chat/chat_scope.h"
#include "app/services/api/chat_answers.h"
#include "app/services/chat/chat_recovery.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/chat/chat_send_result.h"
#include "app/services/chat/chat_sender.h"
#include "app/services/chat/chat_store.h"
#include "app/services/chat/chat_syncer.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tavoni {

class ApiService;
class ListParseLedger;

/// The one door of the chat screens' state to the chat: sending and resending questions, pulling history, the
/// conversation operations. It keeps at most one send per conversation, routes every send's result on to recovery,
/// to a history pull or to the gone path, and adds what the sample lecture sends with each question. Rows live in
/// the store, so a new service picks up where the last one stopped. UI thread only.
class ChatService : public QObject
{
    Q_OBJECT

public:
    /// The sample lecture's detailed notes, sent with each of its questions.
    using SampleNotesReader = std::function<QString()>;

    /// The sample lecture's questions carry at most this many earlier rows.
    static constexpr int sampleHistoryRows = 30;

    /// `store`, `api` and `ledger` must outlive the service, and the service its sends (history pulls it starts on
    /// its own may outlast it).
    ChatService(ChatStore &store, ApiService &api, ListParseLedger &ledger, SampleNotesReader readSampleNotes,
        QObject *parent = nullptr);
    ~ChatService() override;

    /// `lectureKey` is the lecture id or "@unified"; `newChat` for a conversation started on this device.
    virtual QCoro::Task<ChatSendResult> send(QString clientId, QString text, QString conversationId, bool newChat,
        QString lectureKey, std::optional<ChatScope> scope = std::nullopt);
    /// Sends a not-sent or incomplete question again as a new attempt.
    virtual QCoro::Task<ChatSendResult> resend(QString clientId, QString conversationId, QString lectureKey);

    virtual QCoro::Task<ChatSyncResult> sync(QString lectureKey, QString conversationId);
    virtual QCoro::Task<ChatSyncResult> adoptLegacy(QString lectureKey, QString conversationId);
    /// Completes once the open rows left on the disk are taken up again.
    virtual QCoro::Task<void> start();
    virtual void onAppResumed();
    /// The first call ends the service: recovery stops and no event follows. Later calls do nothing.
    virtual void close();
    bool isClosed() const { return m_closed; }

    virtual std::unique_ptr<ChatRowsWatch> watch(const QString &conversationId, ChatStore::RowsCallback onRows);
    virtual std::unique_ptr<ChatRowsWatch> watchLegacy(const QString &lectureKey, ChatStore::RowsCallback onRows);
    virtual QCoro::Task<bool> hasLegacy(QString lectureKey);
    virtual QCoro::Task<std::optional<QString>> latestLocalConversationId(QString lectureKey);
    virtual QCoro::Task<void> discardLegacy(QString lectureKey);
    /// A send is under way, or a row of it in memory is still open. A conversation not in memory is not busy.
    virtual bool isBusy(const QString &conversationId);
    /// No question of it in memory is sending and no answer streaming.
    virtual bool canDelete(const QString &conversationId);
    virtual QCoro::Task<bool> hasUnsent(QString conversationId);
    virtual QCoro::Task<LectureChats> fetchLectureChats(QString lectureId);

    /// A conversation a server list shows again is no longer gone.
    virtual QCoro::Task<void> reviveFromList(QString lectureKey, QString conversationId);
    /// Drops the conversation when the server says it is gone; every other outcome changes nothing.
    virtual QCoro::Task<void> confirmExists(QString conversationId);
    virtual QCoro::Task<void> trashConversation(QString conversationId);
    virtual QCoro::Task<ChatConversation> updateConversation(
        QString conversationId, std::optional<bool> pinned, std::optional<QString> title);
    /// Completes once the local deletion has reached the disk.
    virtual QCoro::Task<void> purgeConversation(QString conversationId);
    virtual QCoro::Task<void> restoreConversation(QString conversationId);

Q_SIGNALS:
    /// The conversation was found gone on the server, or trashed or purged here, and is dropped locally. Delivered
    /// inside the call that found it, so a trash or purge returns after its listeners ran.
    void conversationGone(const QString &conversationId);
    /// A question was replaced by a later one: its text goes back to that conversation's input.
    void textReturned(const QString &conversationId, const QString &content);

private:
    class RecoveryOwner;
    friend class RecoveryOwner;
    struct Extras
    {
        std::optional<QList<ChatHistoryLine>> history;
        std::optional<QString> notes;
    };

    bool isLive(int epoch) const;
    QCoro::Task<bool> needsNewChat(QString conversationId);
    QCoro::Task<Extras> sampleExtras(QString conversationId, std::optional<QString> before);
    QCoro::Task<ChatSendResult> run(ChatSendRequest request, bool resend);
    QCoro::Task<void> after(
        ChatSendResult result, QString lectureKey, QString conversationId, QString clientId, bool sample, int epoch);
    QCoro::Task<void> gone(QString conversationId, bool waitForDisk = false);
    void syncLater(const QString &lectureKey, const QString &conversationId);

    /// Expires with the service, so that work resuming afterwards touches nothing. First, as the parts made below
    /// hand it to their callbacks.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    ChatStore &m_store;
    ApiService &m_api;
    ChatRepository m_repository;
    SampleNotesReader m_readSampleNotes;
    std::unique_ptr<RecoveryOwner> m_recoveryOwner;
    ChatSender m_sender;
    ChatRecovery m_recovery;
    std::shared_ptr<ChatSyncer> m_syncer;
    bool m_closed = false;
    QSet<QString> m_busy;
};

} // namespace tavoni
