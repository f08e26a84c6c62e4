#pragma once

#include "app/providers/chat/chat_notifier.h"
#include "app/services/chat/chat_service.h"
#include "platform/state/provider.h"
#include "platform/state/service.h"

#include <functional>
#include <memory>

namespace tavoni {

/// Makes a new chat service over the run's one chat store; the chat state makes one per build.
using ChatServiceFactory = std::function<std::unique_ptr<ChatService>()>;

extern const state::ServiceProvider<ChatServiceFactory> chatServiceFactoryProvider;

/// The chat state of every chat screen. One notifier for the run: what the account flows call its invalidation
/// rebuilds it in place (`ChatNotifier::rebuild`), so screens keep their handle.
extern const state::Provider<ChatNotifier> chatProvider;

} // namespace tavoni
