#pragma once

#include "app/services/chat/chat_services.h"

#include <QList>
#include <QStringList>

namespace tavoni::test {

/// Chat services that open every conversation asked for and keep what the screen asked of them.
class RecordingChatServices final : public ChatServices
{
public:
    QCoro::Task<void> clearLecture(QString) override { co_return; }
    void invalidateChatProvider() override { }
    QCoro::Task<bool> openConversation(QString lectureId, QString conversationId) override
    {
        opened.append({ lectureId, conversationId });
        co_return true;
    }
    void invalidateLectureChats(QString lectureId) override { reloaded.append(lectureId); }

    /// Each conversation opened, as its lecture and its id.
    QList<QStringList> opened;
    /// The lectures whose chat lists were asked to load again.
    QStringList reloaded;
};

} // namespace tavoni::test
