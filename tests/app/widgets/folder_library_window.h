#pragma once

#include "app/core/list_parse_ledger.h"
#include "app/data/local_database.h"
#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/lecture_repository.h"
#include "app/shell/snack_bar_host.h"
#include "platform/log/log.h"
#include "tests/app/providers/hand_lecture_list.h"
#include "tests/app/services/library/signed_in_library.h"
#include "tests/app/widgets/widget_window.h"
#include "tests/doubles/memory_preferences.h"
#include "tests/support/event_loop.h"

#include <QPointF>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>

namespace tavoni::test {

/// The demo account's library on a fake backend on 127.0.0.1, the real folder repository over it in a fresh data
/// root, and lecture cards a test hands in. Made before the window, so the window's run can be served from it.
class FolderLibrary
{
public:
    FolderLibrary()
    {
        LocalDatabase::replaceForTests();
        qputenv("TAVONI_DATA_DIR", dir.filePath(QStringLiteral("documents")).toUtf8());
        await(LocalDatabase::initialize(preferences));
        server = std::make_unique<SignedInLibrary>();
        lectures = std::make_unique<LectureRepository>(*server->api, ledger);
        folders = std::make_unique<FolderRepository>(*server->api, ledger, *lectures);
        log::setSink([this](const QString &line) { logLines.append(line); });
    }

    ~FolderLibrary()
    {
        log::setSink({});
        folders.reset();
        lectures.reset();
        server.reset();
        LocalDatabase::replaceForTests();
        qunsetenv("TAVONI_DATA_DIR");
    }

    FolderLibrary(const FolderLibrary &) = delete;
    FolderLibrary &operator=(const FolderLibrary &) = delete;

    /// A run served by this library: its folder repository, and the handed lecture cards as the lecture list.
    state::Overrides overrides()
    {
        state::Overrides served;
        hand.addTo(served).with(folderRepositoryProvider,
            [this](state::Ref &) { return state::Service<FolderRepository>::borrowing(folders.get()); });
        return served;
    }

    void addFolder(std::string id, std::string name, bool isDefault = false)
    {
        server->library.addFolder(
            server->user, { std::move(id), std::move(name), isDefault, 0, "2026-01-05T10:00:00Z" });
    }

    /// Copies the server's folders to the device, as a refresh at start does.
    void copyFolders()
    {
        async::Future<QList<Folder>> refresh = folders->refreshFromServer();
        await(answerOf(refresh));
    }

    static QCoro::Task<QList<Folder>> answerOf(async::Future<QList<Folder>> refresh) { co_return co_await refresh; }

    QTemporaryDir dir;
    prefs::MemoryPreferences preferences;
    ListParseLedger ledger;
    HandLectureList hand;
    std::unique_ptr<SignedInLibrary> server;
    std::unique_ptr<LectureRepository> lectures;
    std::unique_ptr<FolderRepository> folders;
    QStringList logLines;
};

/// An offscreen window of a run served by a `FolderLibrary`, with the red and green bars it showed.
class FolderLibraryWindow : protected FolderLibrary, public WidgetWindow
{
protected:
    FolderLibraryWindow()
        : WidgetWindow(overrides())
    {
        QObject::connect(snackBars(), &SnackBarHost::barChanged, &window, [this] {
            if (snackBars()->visible())
                shown.append(snackBars()->message());
        });
    }

    ~FolderLibraryWindow() override { snackBars()->hideCurrent(); }

    SnackBarHost *snackBars() { return container.read(snackBarHostProvider); }

    /// The visible items named `name` anywhere in the window, popups included, in the order they stand on screen.
    QList<QQuickItem *> allInWindow(const char *name) const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending { window.contentItem() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeFirst();
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                found.append(item);
            pending.append(item->childItems());
        }
        std::sort(found.begin(), found.end(), [](const QQuickItem *a, const QQuickItem *b) {
            const QPointF at = a->mapToScene(QPointF());
            const QPointF bt = b->mapToScene(QPointF());
            return at.y() != bt.y() ? at.y() < bt.y() : at.x() < bt.x();
        });
        return found;
    }

    /// `property` of each item `allInWindow` finds.
    QStringList propertyOfAll(const char *name, const char *property) const
    {
        QStringList values;
        for (const QQuickItem *item : allInWindow(name))
            values.append(item->property(property).toString());
        return values;
    }

    QStringList shown;
};

} // namespace tavoni::test
