/*
 * Runs the real chat state in a container whose services are replaced by fakes, so a test drives
 * it through its public calls and then looks at what reached the fakes. Building the chat state
 * calls the factory below, which makes a FakeChatService and appends it to `services`; svc()
 * returns the newest one. A test usually sets up svc(), opens a lecture and lets posted turns run
 * with settle() before it checks results. Timers wait until `time` is advanced, and errors of
 * spawned work collect in `failures`.
 */
#pragma once

#include "app/providers/chat/chat_folders.h"
#include "app/providers/chat/chat_list_refresh.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "tests/app/providers/chat/fake_chat_service.h"
#include "tests/doubles/manual_timers.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_chat_disk.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_neighbours.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <chrono>
#include <memory>

namespace tavoni::test {

/// The chat state as its container makes it, over fake chat services (one per build) and recorded chat lists, with
/// time moved by hand.
class ChatNotifierTest : public ::testing::Test
{
protected:
    static inline const QString kLecture = QStringLiteral("L1");

    ChatNotifierTest()
    {
        async::setErrorSink([this](const QString &tag, const QString &message) { failures.append(tag + message); });
        container = std::make_unique<state::Container>(chatOverrides());
        run = container.get();
    }
    ~ChatNotifierTest() override
    {
        // The container goes first, while the fakes it borrows still exist. The turns left over
        // then run with the sink still set, so their errors have somewhere to go. The sink is
        // cleared last because it captures this fixture and must not outlive it.
        container.reset();
        async::runPostedTurns();
        async::setErrorSink({});
    }

    /// The chat state's services as these tests give them: fake chat services, recorded neighbours.
    state::Overrides chatOverrides()
    {
        state::Overrides overrides;
        overrides.install(chatServiceFactoryProvider, [this](state::Ref &) {
            return new state::Service<ChatServiceFactory>(
                std::make_unique<ChatServiceFactory>([this]() -> std::unique_ptr<ChatService> {
                    auto made = std::make_unique<FakeChatService>(store, api, ledger);
                    // Copied when the service is made: a later change of `nextServerList` reaches
                    // the next build, while the current one is changed through svc().serverList.
                    made->serverList = nextServerList;
                    // Ownership goes to the caller; the list holds a QPointer, which turns null
                    // once the service is destroyed.
                    services.append(made.get());
                    return made;
                }));
        });
        // The container borrows this member and must not delete it, so the fake has to live longer
        // than the container.
        overrides.install(chatListRefreshProvider,
            [this](state::Ref &) { return state::Service<ChatListRefresh>::borrowing(&lists); });
        overrides.install(telemetryServicesProvider,
            [this](state::Ref &) { return state::Service<TelemetryServices>::borrowing(&telemetry); });
        overrides.install(
            chatFoldersProvider, [this](state::Ref &) { return state::Service<ChatFolders>::borrowing(&folders); });
        overrides.install(introTourCountersProvider,
            [this](state::Ref &) { return state::Service<IntroTourCounters>::borrowing(&tour); });
        return overrides;
    }

    ChatNotifier &chat() { return *run->read(chatProvider); }
    const ChatState &state() { return chat().state(); }
    /// The service of the current build.
    FakeChatService &svc()
    {
        // Reading the provider makes the first build if there is none yet; without it `services`
        // could be empty and last() would be invalid.
        chat();
        return *services.last();
    }
    void settle() { async::runPostedTurns(); }

    static ChatMessage row(const QString &role, const QString &text, std::optional<QString> clientId = std::nullopt)
    {
        ChatMessage m;
        m.role = role;
        m.content = text;
        m.clientId = std::move(clientId);
        m.createdAt = time::Instant::fromSeconds(1'700'000'000);
        return m;
    }
    static ChatMessage question(const QString &text, ChatDelivery delivery = ChatDelivery::Sent)
    {
        // The client id follows from the text, "q" giving "c-q", so two questions with the same
        // text share one id.
        ChatMessage m = row(QStringLiteral("user"), text, QStringLiteral("c-") + text);
        m.delivery = delivery;
        return m;
    }
    static ChatMessage answer(
        const QString &text, ChatGeneration generation = ChatGeneration::Done, const QStringList &suggestions = {})
    {
        ChatMessage m = row(QStringLiteral("assistant"), text);
        m.generation = generation;
        m.suggestedQuestions = suggestions;
        return m;
    }
    static LectureChats serverNaming(std::optional<QString> latest)
    {
        // Without a latest id this is still an answer from the server; an unreachable server is an
        // empty `serverList` instead.
        LectureChats list;
        list.latestId = std::move(latest);
        return list;
    }

    /// Follows the lecture, loads it and lets every step run.
    std::function<void()> open(const QString &lecture)
    {
        // The returned function ends this one following. A caller that drops it keeps the lecture
        // followed until the test is over.
        auto unfollow = chat().follow(lecture);
        async::spawn(chat().loadMessages(lecture), QStringLiteral("[test] "));
        settle();
        return unfollow;
    }

    async::ManualTime time;
    ChatStore store { std::make_shared<FakeChatDisk>() };
    ApiService api { http::Client {} };
    ListParseLedger ledger;
    RecordingChatLists lists;
    NeighbourJournal journal;
    RecordingTelemetry telemetry { journal };
    RecordingTourCounters tour;
    FakeChatFolders folders;
    /// What the server lists for the services of later builds.
    std::optional<LectureChats> nextServerList = LectureChats {};
    QList<QPointer<FakeChatService>> services;
    QStringList failures;
    std::unique_ptr<state::Container> container;
    /// The container the chat state lives in: `container`, unless a test runs it in a container of its own.
    state::Container *run = nullptr;
};

} // namespace tavoni::test
