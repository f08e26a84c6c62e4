#pragma once

#include "platform/state/service.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace tavoni {

// What the rest of the app asks of chat; the chat install of the composition root serves it, tests hand recording
// fakes.

/// The chat state, seen from the app's lifecycle.
class ChatResume
{
public:
    virtual ~ChatResume() = default;
    /// True once some screen made the chat state; a resume never makes it.
    virtual bool chatStateExists() const = 0;
    /// Resyncs chat after a return to the foreground.
    virtual void onAppResumed() = 0;
};

/// Chat as the sign-in state and the lecture clean-ups use it.
class ChatServices
{
public:
    virtual ~ChatServices() = default;

    /// Removes the lecture's local conversations and messages from memory and disk (nothing for the key of a
    /// unified chat) and completes once the store's pending disk work is done.
    virtual QCoro::Task<void> clearLecture(QString lectureId) = 0;
    /// Drops the chat screens' state; it is made anew on the next read.
    virtual void invalidateChatProvider() = 0;
    /// Shows that conversation of the lecture (from the server's list) and syncs it; false when the chat state's
    /// load cycle is closed.
    virtual QCoro::Task<bool> openConversation(QString lectureId, QString conversationId) = 0;
    /// Reloads the lecture's list of conversations.
    virtual void invalidateLectureChats(QString lectureId) = 0;
};

/// The run's chat services; the composition root installs them (reading them from a container without them
/// throws).
extern const state::ServiceProvider<ChatServices> chatServicesProvider;

} // namespace tavoni
