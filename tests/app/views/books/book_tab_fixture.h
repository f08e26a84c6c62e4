#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/book/book_data_providers.h"
#include "app/providers/book/book_entry_provider.h"
#include "app/providers/book/book_image_urls_provider.h"
#include "app/providers/detail_entry/detail_task_lookup.h"
#include "app/services/book/book_image_store.h"
#include "app/services/book/book_page_cache.h"
#include "app/services/book/book_remote.h"
#include "app/services/book/book_repository.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_opened_service.h"
#include "app/services/library/lecture_repository.h"
#include "app/views/books/images/book_image_provider.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/router/router.h"
#include "platform/state/service.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/manual_frame_scheduler.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/fakebackend/demo_library.h"
#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_library_routes.h"
#include "tests/support/event_loop.h"
#include "tests/support/signed_in_backend.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tavoni::test {

/// The routes a book screen under test lives among: the dashboard below it and the detail route it stands on.
inline router::RouterConfig bookScreenRoutes()
{
    router::RouterConfig config;
    const QUrl page(QStringLiteral("data:text/plain,"));
    config.routes = { { QStringLiteral("/dashboard"), QStringLiteral("dashboard"), page },
        { QStringLiteral("/detail/:lectureId"), QStringLiteral("detail"), page } };
    config.initialLocation = QStringLiteral("/dashboard");
    config.homeLocation = QStringLiteral("/dashboard");
    return config;
}

/// What a book tab's run borrows, made before the window's container so it outlives it: the fake backend serving
/// the demo book and an empty library to the demo account, a lecture list the test hands out, the folders through the
/// real repository, the image caches in a temporary folder, frames drawn by hand and the opened books.
struct BookTabNeighbours
{
    BookTabNeighbours()
    {
        // The book cache keeps what the server sent in the database.
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dataRoot.filePath(QStringLiteral("documents")).toUtf8());
        await(LocalDatabase::initialize(preferences));
        books.addBook(bookId.toStdString(), fakebackend::demoBook());
        server.signIn();
        lectures = std::make_unique<LectureRepository>(*server.api, ledger);
        folders = std::make_unique<FolderRepository>(*server.api, ledger, *lectures);
        // Hand-moved time from here on; the sign-in above ran on the real clock.
        hand.emplace();
        store = std::make_unique<DiskBookImageStore>(cache, QUrl(QString::fromStdString(server.backend.baseUrl())));
    }

    ~BookTabNeighbours()
    {
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    /// The demo book as the lecture list shows it.
    Lecture bookLecture() const
    {
        Lecture lecture;
        lecture.id = bookId;
        lecture.title = QStringLiteral("세포 생물학");
        lecture.status = QStringLiteral("completed");
        lecture.sourceType = QStringLiteral("pdf");
        lecture.pageCount = 12;
        return lecture;
    }

    state::Overrides overrides()
    {
        state::Overrides made;
        hand->addTo(made)
            .with(rootAuthStateProvider,
                [this](state::Ref &) { return state::Service<AuthStateSource>::borrowing(&hand->auth); })
            .with(bookRepositoryProvider,
                [this](state::Ref &) {
                    return new state::Service<BookRepository>(
                        std::make_unique<BookRepository>(std::make_shared<ApiBookRemote>(*server.api)));
                })
            .with(detailTaskFetcherProvider,
                [](state::Ref &) {
                    // Only the list shows the book.
                    return new state::Service<DetailTaskFetcher>(
                        std::make_unique<DetailTaskFetcher>([](QString, async::CancelToken) -> QCoro::Task<Lecture> {
                            throw std::runtime_error("조회 없음");
                            co_return Lecture {};
                        }));
                })
            .with(detailTaskLookupProvider,
                [this](state::Ref &ref, const QString &id) { return makeDetailTaskLookup(ref, hand->auth, id); })
            .with(bookPageCacheProvider,
                [this](state::Ref &) { return state::Service<BookPageCache>::borrowing(&cache); })
            .with(bookImageStoreProvider,
                [this](state::Ref &) { return state::Service<BookImageStore>::borrowing(store.get()); })
            .with(frameSchedulerProvider,
                [this](state::Ref &) { return state::Service<FrameScheduler>::borrowing(&frames); })
            .with(lectureOpenedRecorderProvider,
                [this](state::Ref &) { return state::Service<LectureOpenedRecorder>::borrowing(&record); })
            .with(folderRepositoryProvider,
                [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); });
        return made;
    }

    QTemporaryDir dataRoot;
    prefs::MemoryPreferences preferences;
    const QString bookId = QString::fromLatin1(fakebackend::demoBookId);
    SignedInBackend server;
    fakebackend::FakeLibraryRoutes library { server.backend, server.service };
    fakebackend::FakeBookRoutes books { server.backend, server.service };
    ListParseLedger ledger;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> folders;
    std::optional<HandLectureList> hand;
    QTemporaryDir cacheRoot;
    BookPageCache cache { cacheRoot.path() };
    std::unique_ptr<DiskBookImageStore> store;
    ManualFrameScheduler frames;
    QStringList opened;
    LectureOpenedRecorder record = [this](const QString &id) { opened.append(id); };
};

/// An offscreen window over a run of the book providers and "image://book", showing the demo book once the list
/// holds it.
class BookTabWindow : public BookTabNeighbours, public WidgetWindow
{
protected:
    BookTabWindow()
        : WidgetWindow(overrides())
    {
        engine.addImageProvider(
            QStringLiteral("book"), new BookImageProvider([this]() -> state::Container * { return &container; }));
        list = container.listen(lectureListProvider);
        hand->show({ bookLecture() });
        EXPECT_TRUE(spinUntil([&] { return !list->loading(); }));
    }

    ~BookTabWindow() override
    {
        root.reset();
        list = {};
        drainEvents();
    }

    /// Lets the window draw a frame (laying out what changed), then runs what waited for it and the events it
    /// started.
    void pumpFrame()
    {
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        window.update();
        drawn.wait(1000);
        frames.pump();
        drainEvents();
    }

    /// Waits, drawing frames, until `done` holds.
    template<class F> bool until(F done)
    {
        return spinUntil([&] {
            pumpFrame();
            return done();
        });
    }

    state::Listener<LectureListNotifier> list;
};

} // namespace tavoni::test
