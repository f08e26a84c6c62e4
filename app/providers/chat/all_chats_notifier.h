#pragma once

#include "app/core/provider_cycle.h"
#include "app/providers/chat/all_chats_state.h"
#include "app/services/chat/all_chats_summary.h"
#include "platform/async/future.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>

namespace tavoni {

class ChatRepository;
class ListParseLedger;
class LocalUnifiedChats;

/// Whether a failed list fetch means the server could not be reached: no answer at all, or a server error (500 or
/// more). A refusal (499 or less) or an unreadable answer does not.
bool isUnreachableFailure(const std::exception_ptr &failure);

/// The list of all chats: pages of the server's list fetched on demand, the device's unified chats that no server
/// list holds yet on top, and the device's unified chats alone when the server cannot be reached before anything
/// was shown. One refresh and one further page run at a time; refreshes asked for meanwhile fold into one more
/// pass. Made anew for every account (the provider watches the sign-in), and every result checks that it still
/// belongs to this build before it changes anything. UI thread only.
class AllChatsNotifier : public AllChatsSummary
{
    Q_OBJECT

public:
    struct Parts
    {
        ChatRepository &repository;
        LocalUnifiedChats &local;
        ListParseLedger &ledger;
        /// Asks the server, one by one, whether these device chats exist (the chat state's check).
        std::function<QCoro::Task<void>(QStringList)> confirmExist;
    };

    /// Starts watching the device's unified chats and refreshes on the next turn.
    explicit AllChatsNotifier(Parts parts);
    ~AllChatsNotifier() override;

    const AllChatsState &state() const { return m_state; }

    /// Reloads from the start, at least as many as are shown.
    async::Future<void> refresh();
    /// The next older page; nothing while loading or when the server has no more.
    async::Future<void> loadMore();
    /// Repeats the kind of fetch that failed last.
    async::Future<void> retry();

    bool loaded() const override { return m_state.loaded; }
    int itemCount() const override { return int(m_state.items().size()); }
    bool hasMore() const override { return m_state.hasMore; }

Q_SIGNALS:
    void stateChanged();

private:
    static QCoro::Task<void> refreshPasses(QPointer<AllChatsNotifier> self);
    void publish(AllChatsState next);
    QCoro::Task<void> fetch(bool isRefresh);
    QCoro::Task<void> openOfflineDoor();
    QCoro::Task<void> confirmUnseen(CycleToken token);
    QCoro::Task<void> watchLocal();
    void applyLocal();
    QList<ChatConversation> localLines(bool all) const;

    Parts m_parts;
    ProviderCycle m_cycle;
    bool m_open = false;
    AllChatsState m_state;
    bool m_retryIsRefresh = true;
    bool m_refreshAgain = false;
};

} // namespace tavoni
