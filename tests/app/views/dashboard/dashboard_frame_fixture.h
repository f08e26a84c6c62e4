#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "platform/router/router.h"
#include "tests/app/data/local_database_fixture.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/support/event_loop.h"
#include "tests/support/qml_scene.h"
#include "tests/support/route_name_page.h"

#include <QQuickItem>

#include <memory>

namespace tavoni::test {

/// The dashboard's frame offscreen: folders from the fake library through the real folder repository, lecture
/// cards the test hands in, the pane and the list view following a sign-in the test holds, and a router that
/// only records where it was sent.
class DashboardFrameTest : public LocalDatabaseTest
{
protected:
    void SetUp() override
    {
        LocalDatabaseTest::SetUp();
        initialized();
        server = std::make_unique<SignedInLibrary>();
        lectures = std::make_unique<LectureRepository>(*server->api, ledger);
        folders = std::make_unique<FolderRepository>(*server->api, ledger, *lectures);
    }

    void TearDown() override
    {
        scene.reset();
        folders.reset();
        lectures.reset();
        server.reset();
        LocalDatabaseTest::TearDown();
    }

    void addFolder(const char *id, const char *name, bool isDefault = false)
    {
        server->library.addFolder(server->user, { id, name, isDefault, 0, "2026-01-05T10:00:00Z" });
    }

    static Lecture card(const char *id, const char *folderId)
    {
        Lecture lecture;
        lecture.id = QString::fromUtf8(id);
        lecture.title = lecture.id;
        lecture.status = QStringLiteral("completed");
        lecture.createdAt = time::Instant::fromSeconds(1760000000);
        lecture.folderId = QString::fromUtf8(folderId);
        return lecture;
    }

    /// Makes `body` in a fresh run and waits until the folder list came.
    void show(const QByteArray &body, QSize size = QSize(1000, 800))
    {
        state::Overrides overrides;
        hand.addTo(overrides)
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); })
            .with(dashboardPaneProvider, [this](state::Ref &) { return new DashboardPaneNotifier(hand.auth); });
        scene = std::make_unique<QmlScene>(std::move(overrides));
        ASSERT_TRUE(scene->load(body, size));
        ASSERT_TRUE(spinUntil([this] { return read(folderListProvider)->hasValue(); }));
    }

    template<class N> N *read(const state::Provider<N> &provider) { return scene->container.read(provider); }

    /// The visible item named `name` under the scene's root, or the first of that name when none is visible.
    QQuickItem *item(const char *name) const
    {
        QQuickItem *first = nullptr;
        QQuickItem *found = search(scene->root.get(), QString::fromLatin1(name), first);
        return found ? found : first;
    }

    /// The item named `name` at or under `from`, visible or not; null when there is none.
    static QQuickItem *findIn(QQuickItem *from, const QString &name)
    {
        QQuickItem *first = nullptr;
        QQuickItem *found = search(from, name, first);
        return found ? found : first;
    }

    static router::RouterConfig routes()
    {
        const QUrl page = routeNamePage();
        router::RouterConfig config;
        for (const char *path : { "/dashboard", "/chats", "/unified-chat", "/trash", "/settings" })
            config.routes.append({ QString::fromLatin1(path), QString::fromLatin1(path + 1), page });
        config.initialLocation = QStringLiteral("/dashboard");
        config.homeLocation = QStringLiteral("/dashboard");
        return config;
    }

    HandLectureList hand;
    ListParseLedger ledger;
    std::unique_ptr<SignedInLibrary> server;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> folders;
    router::Router router { routes() };
    std::unique_ptr<QmlScene> scene;

private:
    static QQuickItem *search(QQuickItem *from, const QString &name, QQuickItem *&first)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name) {
            if (from->isVisible())
                return from;
            if (!first)
                first = from;
        }
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = search(child, name, first))
                return found;
        }
        return nullptr;
    }
};

} // namespace tavoni::test
