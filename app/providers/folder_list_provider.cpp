/*
 * Turns the repository's folder watch into state the screens can show. The watch's two signals
 * lead to `take` and `fail`, which share the list, the failure and its text, and both end in
 * `stateChanged`. A new list clears the failure, while a failure leaves the last list in place.
 * Deleting a folder is a separate coroutine that does not touch the notifier.
 */
#include "app/providers/folder_list_provider.h"

#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_view.h"
#include "app/services/library/folder_repository.h"
#include "app/services/library/sample_lecture_service.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavoni {

namespace {
const QString folderListProviderTag = QStringLiteral("[FolderList] ");
}

QList<Folder> folderListUpdates(QList<Folder> folders, const std::function<bool(const QString &)> &attachSample)
{
    const auto fallback = std::find_if(folders.cbegin(), folders.cend(), [](const Folder &f) { return f.isDefault; });
    // A list without a default folder, an empty one included, skips the call. The result of
    // `attachSample` is ignored, so a false does not hold the list back.
    if (fallback != folders.cend())
        attachSample(fallback->id);
    return folders;
}

FolderListNotifier::FolderListNotifier(
    state::Ref ref, FolderRepository &repository, std::function<bool(const QString &)> attachSample)
    : m_ref(std::move(ref))
    , m_attachSample(std::move(attachSample))
    , m_watch(repository.watchAll(this))
{
    // Both signals are connected before `start`, so a result delivered during that call is not
    // lost.
    connect(
        m_watch, &FolderWatch::listed, this, async::guarded(folderListProviderTag, this, &FolderListNotifier::take));
    connect(
        m_watch, &FolderWatch::failed, this, async::guarded(folderListProviderTag, this, &FolderListNotifier::fail));
    // The copied QPointer turns null if the watch is destroyed first, and deleting null does
    // nothing.
    m_ref.onDispose([watch = m_watch] { delete watch.data(); });
    m_watch->start();
}

void FolderListNotifier::take(const QList<Folder> &folders)
{
    m_folders = folderListUpdates(folders, m_attachSample);
    // Stays true from the first list on, even an empty one, so a later failure does not bring
    // `loading` back.
    m_hasValue = true;
    m_failure = nullptr;
    m_error.clear();
    Q_EMIT stateChanged();
}

void FolderListNotifier::fail(std::exception_ptr failure)
{
    m_failure = failure;
    m_error = async::describeFailure(failure);
    Q_EMIT stateChanged();
}

const state::Provider<FolderListNotifier> folderListProvider { QStringLiteral("folderList"), state::Lifetime::KeepAlive,
    [](state::Ref &ref) {
        return new FolderListNotifier(
            ref, *ref.watch(folderRepositoryProvider)->get(), &SampleLectureService::attachToDefaultFolder);
    } };

QCoro::Task<void> deleteFolder(FolderRepository &repository, QPointer<SidebarViewNotifier> sidebar, QString folderId)
{
    QCoro::Task<void> removal = repository.deleteFolder(folderId);
    co_await std::move(removal);
    // Checked after the await, because by then the sidebar may be gone or show another folder. If
    // the removal throws, the view stays as it was.
    if (sidebar && sidebar->view() == folderId)
        sidebar->set(SidebarView::all);
}

} // namespace tavoni
