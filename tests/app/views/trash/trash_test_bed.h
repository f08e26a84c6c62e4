/*
 * Builds what the trash tests share: a local database, a signed-in fake backend with chat routes,
 * and the provider overrides that tie a container to them. trashLecture() and trashChat() write
 * into the backend; the overridden providers read from it through the repositories and the api
 * client. The actions call the same client and, on success, invalidate both lists, so a change
 * shows up through a fresh load. A container built from trashOverrides() must be destroyed before
 * TearDown() here, since its providers hold on to the client and the repository.
 */
#pragma once

#include "app/core/account_boundary.h"
#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/archived_lecture_list_provider.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/chat_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/views/trash/trash_actions.h"
#include "platform/state/container.h"
#include "platform/state/overrides.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/doubles/manual_account_boundary.h"
#include "tests/fakebackend/fake_chat_routes.h"

#include <QStringList>

#include <memory>
#include <string>

namespace tavoni::test {

/// The trash's actions straight over the backend service, each followed by the reload the real ones cause, and
/// each call noted.
class BackendTrashActions final : public TrashActions
{
public:
    BackendTrashActions(ApiService &api, std::function<void()> reload)
        : m_api(api)
        , m_reload(std::move(reload))
    {
    }

    QCoro::Task<void> restoreLecture(QString id) override
    {
        return run(QStringLiteral("restore lecture ") + id, m_api.restoreTask(id));
    }
    QCoro::Task<void> deleteLecture(QString id) override
    {
        return run(QStringLiteral("delete lecture ") + id, m_api.purgeTask(id));
    }
    QCoro::Task<void> restoreChat(QString id) override
    {
        return run(QStringLiteral("restore chat ") + id, m_api.restoreConversation(id));
    }
    QCoro::Task<void> purgeChat(QString id) override
    {
        return run(QStringLiteral("purge chat ") + id, m_api.purgeConversation(id));
    }

    // One entry per call in the order they came: the action's words followed by the id. Calls that
    // fail are listed too.
    QStringList calls;

private:
    // The call is noted before the await and the reload comes after it: a request that fails
    // throws at the co_await, so the lists are left alone and the caller gets the error. Both
    // parameters are taken by value, so they live in the coroutine frame while the request is
    // pending.
    QCoro::Task<void> run(QString call, QCoro::Task<void> request)
    {
        calls << call;
        co_await std::move(request);
        m_reload();
    }

    ApiService &m_api;
    std::function<void()> m_reload;
};

/// The trash's lists as the run builds them, over the real local database and the fake backend's library and chat
/// routes on 127.0.0.1, with the demo account signed in; the actions go straight to the backend.
class TrashTestBed : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        // Set back to null in TearDown(), because `boundary` dies with the fixture.
        setAccountBoundary(&boundary);
        // Order counts from here: the chat routes hook into the server's backend, the repository
        // uses its client, and the sign-in needs the server's user id.
        server = std::make_unique<SignedInLibrary>();
        chats = std::make_unique<fakebackend::FakeChatRoutes>(server->backend, server->service);
        repository = std::make_unique<ChatRepository>(*server->api, ledger);
        auth.set(AuthPhase::authenticated, QString::fromStdString(server->user));
    }

    void TearDown() override
    {
        // The repository and the chat routes refer to the server, so they go before it.
        repository.reset();
        chats.reset();
        server.reset();
        setAccountBoundary(nullptr);
        LocalDatabaseTest::TearDown();
    }

    /// What a run serving the trash screen needs; `reload` invalidates both lists of the container it is given.
    state::Overrides trashOverrides(std::function<state::Container *()> run)
    {
        // The container does not exist yet when the overrides are made, so the reload asks `run`
        // for it each time and skips the invalidation on null.
        actions = new BackendTrashActions(*server->api, [run] {
            if (state::Container *container = run()) {
                container->invalidate(archivedLectureListProvider);
                container->invalidate(trashedChatsProvider);
            }
        });
        return std::move(state::Overrides()
                             .with(lectureRepositoryProvider,
                                 [this](state::Ref &) { return new LectureRepository(*server->api, ledger); })
                             .with(archivedLectureListProvider,
                                 [this](state::Ref &ref) {
                                     return new ArchivedLectureListNotifier(
                                         ref, auth, *ref.watch(lectureRepositoryProvider), *server->api, ledger);
                                 })
                             .with(trashedChatsProvider,
                                 [this](state::Ref &) {
                                     // Each build of the provider starts a new fetch, which is how
                                     // an invalidation brings fresh chats. The coroutine keeps the
                                     // bare repository pointer, so the repository must outlive the
                                     // load.
                                     auto *load = new ConversationsLoad;
                                     load->start(trashedChats(repository.get()));
                                     return load;
                                 })
                             .install(trashActionsProvider, [this](state::Ref &) {
                                 // Wraps the very object `actions` points to, so the calls a test
                                 // reads are those made through this container.
                                 return new state::Service<TrashActions>(std::unique_ptr<TrashActions>(actions));
                             }));
    }

    // Puts the fetched list into the optional that the load takes. An empty optional is never
    // produced here; a failed fetch leaves as its exception.
    static QCoro::Task<std::optional<QList<ChatConversation>>> trashedChats(ChatRepository *repository)
    {
        QCoro::Task<QList<ChatConversation>> fetching = repository->fetchTrashedConversations();
        QList<ChatConversation> listed = co_await std::move(fetching);
        co_return listed;
    }

    /// A lecture in the trash, deleted `ago` before now.
    void trashLecture(const std::string &id, const std::string &title, std::chrono::seconds ago)
    {
        fakebackend::FakeTask task;
        task.id = id;
        task.title = title;
        task.status = "completed";
        task.createdAt = "2026-01-01T00:00:00Z";
        // Counted from the real clock, so an age with half a day to spare keeps a test steady: 60
        // h is 2.5 days, and the seconds a test takes do not tip the 27 days left.
        task.deletedAt = QDateTime::currentDateTimeUtc().addSecs(-ago.count()).toString(Qt::ISODate).toStdString();
        server->library.addTask(server->user, task);
    }
    /// A chat in the trash, purged `days` calendar days from today.
    std::string trashChat(
        const std::string &title, std::vector<std::string> lectureTitles, int days, const std::string &kind = "lecture")
    {
        fakebackend::FakeChatConversation chat;
        chat.title = title;
        chat.kind = kind;
        chat.lectureTitles = std::move(lectureTitles);
        if (kind == "unified")
            chat.scopeJson = R"({"kind":"all"})";
        chat.updatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
        // Noon local time on the target date, then written in UTC. Chats count by date, and noon
        // stays well clear of midnight; `days` 1 means tomorrow at 12:00.
        chat.purgeAt
            = QDateTime(QDate::currentDate().addDays(days), QTime(12, 0)).toUTC().toString(Qt::ISODate).toStdString();
        return chats->addConversation(server->user, chat);
    }

    ManualAccountBoundary boundary;
    // Shared by both repositories and the lecture list notifier.
    ListParseLedger ledger;
    AuthStateRelay auth;
    std::unique_ptr<SignedInLibrary> server;
    std::unique_ptr<fakebackend::FakeChatRoutes> chats;
    std::unique_ptr<ChatRepository> repository;
    /// Owned by the container that `trashOverrides` went into.
    BackendTrashActions *actions = nullptr;
};

} // namespace tavoni::test
