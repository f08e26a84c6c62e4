/*
 * Brings a lecture back to the conversation its page showed before another page covered it.
 * `attach` supplies the chat state, and the route's `currentChanged` drives the rest: losing the
 * top stores a conversation id, regaining it uses that id up and may reopen the conversation.
 * Until the route, the lecture id and the chat state are all there, such a change does nothing.
 */
#include "app/views/chat/pane/chat_thread_keeper_state.h"

#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString chatThreadKeeperStateTag = QStringLiteral("[ChatThreadKeeper] ");

} // namespace

ChatThreadKeeperState::ChatThreadKeeperState(QObject *parent)
    : QObject(parent)
{
}

void ChatThreadKeeperState::componentComplete()
{
    async::guard(chatThreadKeeperStateTag, [&] {
        // A container attached earlier is kept.
        if (m_run)
            return;
        if (state::Container *run = state::containerServing(this))
            attach(*run);
    });
}

void ChatThreadKeeperState::attach(state::Container &container)
{
    m_run = &container;
    m_chat = container.listen(chatProvider);
}

void ChatThreadKeeperState::setLectureId(const QString &lectureId)
{
    async::guard(chatThreadKeeperStateTag, [&] {
        if (lectureId == m_lectureId)
            return;
        m_lectureId = lectureId;
        // The id belonged to the former lecture and must not be opened in the new one.
        m_remembered.reset();
        Q_EMIT inputsChanged();
    });
}

router::RoutePage *ChatThreadKeeperState::route() const
{
    return m_route;
}

void ChatThreadKeeperState::setRoute(router::RoutePage *route)
{
    async::guard(chatThreadKeeperStateTag, [&] {
        if (route == m_route)
            return;
        // Without this the former page would go on reporting its changes here.
        disconnect(m_routeConnection);
        m_route = route;
        m_remembered.reset();
        if (route) {
            m_routeConnection = connect(route, &router::RoutePage::currentChanged, this,
                async::guarded(chatThreadKeeperStateTag, [this] { currentChanged(); }));
        }
        Q_EMIT inputsChanged();
    });
}

void ChatThreadKeeperState::currentChanged()
{
    ChatNotifier *chat = m_chat.get();
    if (!m_route || !chat || m_lectureId.isEmpty())
        return;
    const ChatThread shown = chat->state().threadFor(m_lectureId);
    // A lecture without a conversation id leaves nothing to restore, and each covering replaces
    // what an earlier one stored.
    if (!m_route->isCurrent()) {
        // Covered: what the lecture shows now, unless it is still being decided.
        m_remembered = shown.isDeciding() ? std::nullopt : shown.conversationId;
        return;
    }
    // Emptied on every return, so one covering restores at most once.
    const std::optional<QString> remembered = std::exchange(m_remembered, std::nullopt);
    // A thread still being decided does not count as showing the conversation, even if the ids
    // match, so the reopening goes ahead.
    if (!remembered || (!shown.isDeciding() && shown.conversationId == remembered))
        return;
    if (chat->canReturnTo(*remembered))
        async::spawn(chat->openConversation(m_lectureId, *remembered), chatThreadKeeperStateTag);
}

} // namespace tavoni
