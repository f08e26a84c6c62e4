/*
 * Common ground for the chat store tests: it builds the store over a fake disk, makes question and
 * answer rows on a fixed time base, and collects the errors that background writes report. Changes
 * reach the disk through a queue, so a test calls settle before it looks there.
 */
#pragma once

#include "app/services/chat/chat_store.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_chat_disk.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavoni::test {

/// A chat store over a fake disk, with hand-moved timers and the failures of the write chain captured.
class ChatStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        async::setErrorSink([this](const QString &tag, const QString &message) { failures.append(tag + message); });
    }
    // The sink set up above captures this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { async::setErrorSink({}); }

    static time::Instant at(qint64 second) { return time::Instant::fromSeconds(1'700'000'000 + second); }

    static ChatMessage row(const QString &role, const QString &text, qint64 second)
    {
        ChatMessage m;
        m.role = role;
        m.content = text;
        m.createdAt = at(second);
        return m;
    }
    // The defaults describe a settled question: sent at its first attempt, with no client id, as
    // rows from the server or from old data may be.
    static ChatMessage asked(const QString &text, qint64 second, std::optional<QString> clientId = std::nullopt,
        std::optional<ChatDelivery> delivery = ChatDelivery::Sent, qint64 attempt = 1)
    {
        ChatMessage m = row(QStringLiteral("user"), text, second);
        m.clientId = std::move(clientId);
        m.delivery = delivery;
        m.attempt = attempt;
        return m;
    }
    static ChatMessage answered(const QString &text, qint64 second, std::optional<QString> clientId = std::nullopt,
        std::optional<ChatGeneration> generation = ChatGeneration::Done)
    {
        ChatMessage m = row(QStringLiteral("assistant"), text, second);
        m.clientId = std::move(clientId);
        m.generation = generation;
        return m;
    }

    int epoch() { return store.accountEpoch(); }
    /// Lets queued disk tasks and posted turns run.
    void settle() { await(store.flush()); }

    std::shared_ptr<FakeChatDisk> disk = std::make_shared<FakeChatDisk>();
    async::ManualTime time;
    // Declared after the disk it is built from and after the hand-moved time, so it is also
    // destroyed before both.
    ChatStore store { disk };
    QStringList failures;
};

} // namespace tavoni::test
