#include "app/startup/chat_install.h"

#include "app/data/chat_message_entity.h"
#include "app/data/local_data_wipe_service.h"
#include "app/models/chat/chat_message.h"
#include "platform/async/manual_timers.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavoni::test {
namespace {

using namespace std::chrono_literals;

const QString kLecture = QStringLiteral("L1");
const QString kConversation = QStringLiteral("conv");

/// The run's chat over the real database, registered on the run's account wipe as the composition makes it.
class ChatInstallTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
    }

    /// A question with its answer streaming, the last words of which wait for the one-second flush.
    void givenAnAnswerStreaming(ChatStore &store)
    {
        const int epoch = store.accountEpoch();
        await(store.addTurn(QStringLiteral("c1"), QStringLiteral("질문"), kConversation,
            time::Instant::fromSeconds(1'700'000'000), epoch, kLecture, std::nullopt));
        await(store.updateTurn(epoch, kConversation, QStringLiteral("c1"),
            ChatStore::TurnChange {
                .question = [](const ChatMessage &q) { return q.copyWith({ .delivery = ChatDelivery::Sent }); },
                .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                    return a->copyWith({ .generation = ChatGeneration::Streaming });
                } }));
        await(store.flush());
        await(store.updateTurn(epoch, kConversation, QStringLiteral("c1"),
            ChatStore::TurnChange { .answer = [](const std::optional<ChatMessage> &a) -> std::optional<ChatMessage> {
                                       return a->copyWith({ .content = QStringLiteral("이전 계정의 답") });
                                   },
                .contentOnly = true }));
    }

    async::ManualTime time;
    LocalDataWipeService localData;
};

TEST_F(ChatInstallTest, ASignOutWipeWhileStreamedTextWaitsLeavesNoRowOfTheOldAccount)
{
    ChatInstall chat(localData);
    givenAnAnswerStreaming(chat.store());
    ASSERT_EQ(count<ChatMessageEntity>(), 2);

    await(localData.clearUserCollections());
    time.advance(2s);
    await(chat.store().flush());

    EXPECT_EQ(count<ChatMessageEntity>(), 0);
}

TEST_F(ChatInstallTest, ClearingALectureThroughTheChatServicesRemovesItsRows)
{
    ChatInstall chat(localData);
    givenAnAnswerStreaming(chat.store());
    await(chat.store().flush());

    await(chat.services().clearLecture(kLecture));
    await(chat.store().flush());

    EXPECT_EQ(count<ChatMessageEntity>(), 0);
    const std::optional<QList<ChatMessage>> inMemory = chat.store().peek(kConversation);
    EXPECT_TRUE(!inMemory || inMemory->isEmpty());
}

TEST_F(ChatInstallTest, AChatGoneFromTheRunNoLongerTakesPartInTheWipe)
{
    {
        ChatInstall chat(localData);
    }
    // A wipe after the run's chat is gone must not reach into it.
    EXPECT_NO_THROW(await(localData.clearUserCollections()));
}

} // namespace
} // namespace tavoni::test
