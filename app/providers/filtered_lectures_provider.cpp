/*
 * Derives the visible lecture cards and the card counts from other notifiers. Each notifier here
 * computes once in its constructor and again whenever a source signals a change; the card list
 * announces every recomputation, a count only a different number. The providers at the end wire
 * them to watched sources, and the folder count also follows the folder list.
 */
#include "app/providers/filtered_lectures_provider.h"

#include "app/providers/folder_list_provider.h"
#include "app/providers/lecture_list_filter.h"
#include "app/providers/lecture_list_provider.h"
#include "app/providers/lecture_list_view.h"
#include "app/providers/lecture_sort.h"
#include "platform/async/guard.h"

#include <algorithm>

namespace tavoni {

namespace {
const QString filteredLecturesProviderTag = QStringLiteral("[LectureList] ");
}

FilteredLecturesNotifier::FilteredLecturesNotifier(
    LectureListNotifier &list, SidebarViewNotifier &view, LectureSearchNotifier &search, LectureSortNotifier &sort)
    : m_list(&list)
    , m_view(&view)
    , m_search(&search)
    , m_sort(&sort)
{
    const auto changed = async::guarded(filteredLecturesProviderTag, this, &FilteredLecturesNotifier::recompute);
    connect(&list, &LectureListNotifier::stateChanged, this, changed);
    connect(&view, &SidebarViewNotifier::viewChanged, this, changed);
    connect(&search, &LectureSearchNotifier::textChanged, this, changed);
    connect(&sort, &LectureSortNotifier::stateChanged, this, changed);
    recompute();
}

QString FilteredLecturesNotifier::error() const
{
    return m_list ? m_list->error() : QString();
}

bool FilteredLecturesNotifier::loading() const
{
    return m_list && m_list->loading();
}

LectureSort FilteredLecturesNotifier::sort() const
{
    return m_sort ? m_sort->state() : LectureSort::newest;
}

void FilteredLecturesNotifier::recompute()
{
    // A destroyed source reads as null here; the last cards then stay and no signal goes out.
    if (!m_list || !m_view || !m_search || !m_sort)
        return;
    m_lectures = filterLectures(
        m_list->lectures(), m_view->view(), m_view->showsDefaultFolder(), m_search->text(), m_sort->state());
    // Emitted even when the cards come out the same: error() and loading() read the lecture list
    // live and share this signal, so a change in them alone must still reach QML.
    Q_EMIT lecturesChanged();
}

LectureCountNotifier::LectureCountNotifier(LectureListNotifier &list, Count count, FolderListNotifier *also)
    : m_list(&list)
    , m_counter(std::move(count))
{
    const auto changed = async::guarded(filteredLecturesProviderTag, this, &LectureCountNotifier::recount);
    connect(&list, &LectureListNotifier::stateChanged, this, changed);
    if (also)
        connect(also, &FolderListNotifier::stateChanged, this, changed);
    // Set directly rather than through recount(), which would emit during construction, before
    // anything can be connected.
    m_count = m_counter(list.lectures());
}

void LectureCountNotifier::recount()
{
    const int count = m_list ? m_counter(m_list->lectures()) : 0;
    // If one card leaves a folder as another enters, 3 stays 3 and nothing is emitted.
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT countChanged();
}

const state::Provider<FilteredLecturesNotifier> filteredLecturesProvider { QStringLiteral("filteredLectures"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        return new FilteredLecturesNotifier(*ref.watch(lectureListProvider), *ref.watch(sidebarViewProvider),
            *ref.watch(lectureSearchProvider), *ref.watch(lectureSortProvider));
    } };

const state::Family<LectureCountNotifier, QString> folderLectureCountProvider { QStringLiteral("folderLectureCount"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &folderId) {
        // Whether the folder is the default one comes with the folder list, which may arrive after the cards.
        FolderListNotifier *folders = ref.watch(folderListProvider);
        // Evaluated at each count, not once at build, so a later change of the default folder is
        // picked up. Without a folder list, or with the id not in it, the folder counts as an
        // ordinary one.
        const auto isDefault = [folders = QPointer<FolderListNotifier>(folders), folderId] {
            if (!folders)
                return false;
            const QList<Folder> &list = folders->folders();
            return std::any_of(list.begin(), list.end(),
                [&folderId](const Folder &folder) { return folder.isDefault && folder.id == folderId; });
        };
        // Handing over the folder list as well makes its changes trigger a recount; otherwise the
        // number would stay stale until the lecture list next changed.
        return new LectureCountNotifier(
            *ref.watch(lectureListProvider),
            [folderId, isDefault](
                const QList<Lecture> &cards) { return folderLectureCount(cards, folderId, isDefault()); },
            folders);
    } };

const state::Provider<LectureCountNotifier> allLectureCountProvider { QStringLiteral("allLectureCount"),
    state::Lifetime::AutoDispose,
    [](state::Ref &ref) { return new LectureCountNotifier(*ref.watch(lectureListProvider), &allLectureCount); } };

} // namespace tavoni
