/*
 * Holds a non-owning pointer to the running chat notifier and forwards the app's return to it.
 * Everything here tolerates a missing notifier, so asking does not create one.
 */
#include "app/providers/chat/chat_presence.h"

#include "app/providers/chat/chat_notifier.h"
#include "platform/async/spawn.h"

namespace tavoni {

namespace {

const QString chatPresenceTag = QStringLiteral("[Chat] ");

} // namespace

void ChatPresence::attach(ChatNotifier &notifier)
{
    m_notifier = &notifier;
}

// Ignores a notifier that is not the attached one, so an old one leaving late cannot unhook its
// successor.
void ChatPresence::detach(ChatNotifier &notifier)
{
    if (m_notifier == &notifier)
        m_notifier.clear();
}

ChatNotifier *ChatPresence::notifier() const
{
    return m_notifier.data();
}

bool ChatPresence::chatStateExists() const
{
    return !m_notifier.isNull();
}

void ChatPresence::onAppResumed()
{
    if (m_notifier)
        async::spawn(m_notifier->onAppResumed(), chatPresenceTag);
}

const state::ServiceProvider<ChatPresence> chatPresenceProvider { QStringLiteral("chatPresence"),
    state::Lifetime::KeepAlive,
    [](state::Ref &) { return new state::Service<ChatPresence>(std::make_unique<ChatPresence>()); } };

} // namespace tavoni
