#pragma once

#include "app/services/chat/chat_services.h"
#include "platform/state/service.h"

#include <QPointer>

namespace tavoni {

class ChatNotifier;

/// Where the run's chat state says that it exists, so that the app's lifecycle and the account flows reach it
/// without reading its provider, which would make it.
class ChatPresence final : public ChatResume
{
public:
    void attach(ChatNotifier &notifier);
    void detach(ChatNotifier &notifier);
    /// The chat state, or null while no screen has made it.
    ChatNotifier *notifier() const;

    bool chatStateExists() const override;
    void onAppResumed() override;

private:
    QPointer<ChatNotifier> m_notifier;
};

/// The run's presence; a container without one installed makes its own.
extern const state::ServiceProvider<ChatPresence> chatPresenceProvider;

} // namespace tavoni
