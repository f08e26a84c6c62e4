/*
 * Carries out the trash screen's restores and permanent deletions by passing each to the lecture
 * trash notifier or the chat state of one run. The notifiers are looked up in the container on
 * every call and never kept. Each method is a coroutine that waits for the notifier's task, so a
 * failure there comes out where the caller awaits.
 */
#include "app/views/trash/trash_actions.h"

#include "app/providers/archived_lecture_list_provider.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "platform/state/container.h"
#include "platform/state/ref.h"

#include <QPointer>

#include <stdexcept>

namespace tavoni {

namespace {

/// The run's own: lectures through the trash notifier, chats through the chat state, which also brings the chat
/// lists up to date.
class RunTrashActions final : public TrashActions
{
public:
    explicit RunTrashActions(state::Container &run)
        : m_run(&run)
    {
    }

    QCoro::Task<void> restoreLecture(QString lectureId) override
    {
        // The id is a by-value parameter, so it lives in the coroutine's own frame and does not
        // depend on the caller's string.
        QCoro::Task<void> restoring = trash().restore(std::move(lectureId));
        co_await std::move(restoring);
    }
    QCoro::Task<void> deleteLecture(QString lectureId) override
    {
        QCoro::Task<void> deleting = trash().deletePermanently(std::move(lectureId));
        co_await std::move(deleting);
    }
    QCoro::Task<void> restoreChat(QString conversationId) override
    {
        QCoro::Task<void> restoring = chat().restoreConversation(std::move(conversationId));
        co_await std::move(restoring);
    }
    QCoro::Task<void> purgeChat(QString conversationId) override
    {
        QCoro::Task<void> purging = chat().purgeConversation(std::move(conversationId));
        co_await std::move(purging);
    }

private:
    state::Container &run() const
    {
        // The pointer clears itself when the container is destroyed. The throw happens inside a
        // coroutine body, so the caller meets it at its co_await like a failed request.
        if (!m_run)
            throw std::logic_error("the run has ended");
        return *m_run;
    }
    TrashNotifier &trash() const { return *run().read(trashNotifierProvider)->get(); }
    ChatNotifier &chat() const { return *run().read(chatProvider); }

    QPointer<state::Container> m_run;
};

} // namespace

// The service owns the actions object, so readers borrow a plain pointer from it and must not
// delete it.
const state::ServiceProvider<TrashActions> trashActionsProvider { QStringLiteral("trashActions"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<TrashActions>(std::make_unique<RunTrashActions>(*ref.container()));
    } };

} // namespace tavoni
