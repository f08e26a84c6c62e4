/*
 * Fetches the signed-in user's deleted lectures once per built notifier and holds them sorted for
 * the trash screen. The constructor decides from the sign-in state whether to ask at all, then
 * starts the load without waiting for it. The load ends in either a value or a failure and
 * announces both with the same signal. Nothing is refreshed in place: a change of sign-in or trash
 * makes the provider build a new notifier.
 */
#include "app/providers/archived_lecture_list_provider.h"

#include "app/core/list_parse_ledger.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/providers/rebuild_on.h"
#include "app/providers/rebuild_on_sign_in.h"
#include "app/services/api/api_service.h"
#include "app/services/library/lecture_repository.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString archivedLectureListProviderTag = QStringLiteral("[ArchivedLectureList] ");

// The phase alone is not enough: without a user id there is nobody whose trash could be asked for.
bool showsTrash(const AuthState &state)
{
    return state.userId && (state.phase == AuthPhase::authenticated || state.phase == AuthPhase::needsConsent);
}

QList<ArchivedLecture> newestDeletionFirst(QList<ArchivedLecture> lectures)
{
    // A stable sort on a strict comparison leaves lectures with equal times in the order the
    // server sent them.
    std::stable_sort(lectures.begin(), lectures.end(),
        [](const ArchivedLecture &a, const ArchivedLecture &b) { return a.deletedAt > b.deletedAt; });
    return lectures;
}

} // namespace

ArchivedLectureListNotifier::ArchivedLectureListNotifier(
    state::Ref ref, AuthStateSource &auth, LectureRepository &lectures, ApiService &api, ListParseLedger &ledger)
    : m_api(&api)
    , m_ledger(&ledger)
{
    // Must come before the signed-out return. A notifier built while signed out would otherwise
    // not be rebuilt at sign-in and would keep showing an empty list.
    rebuildOnSignInChange(ref, this, auth);
    if (!showsTrash(auth.current())) {
        // Marks the empty list as a finished answer, as loading() would otherwise stay true with
        // no fetch to end it.
        m_hasValue = true;
        return;
    }
    rebuildOn(ref, this, &lectures, &LectureRepository::trashChanged);
    async::spawn(load(), archivedLectureListProviderTag);
}

QCoro::Task<void> ArchivedLectureListNotifier::load()
{
    const QPointer<ArchivedLectureListNotifier> self(this);
    try {
        if (!m_api || !m_ledger)
            co_return;
        QCoro::Task<QList<ArchivedLecture>> fetching = m_api->getArchivedTasks(*m_ledger);
        const QList<ArchivedLecture> lectures = co_await std::move(fetching);
        // The notifier may have been destroyed during the await, so no member is touched before
        // this check.
        if (!self)
            co_return;
        m_lectures = newestDeletionFirst(lectures);
        m_hasValue = true;
    } catch (...) {
        if (!self)
            co_return;
        // The value flag stays false here; the stored failure is what makes loading() turn false.
        m_failure = std::current_exception();
        m_error = async::describeFailure(m_failure);
    }
    Q_EMIT stateChanged();
}

const state::Provider<ArchivedLectureListNotifier> archivedLectureListProvider { QStringLiteral("archivedLectureList"),
    state::Lifetime::AutoDispose, [](state::Ref &ref) {
        return new ArchivedLectureListNotifier(ref, *ref.watch(authProvider), *ref.watch(lectureRepositoryProvider),
            *ref.watch(apiServiceProvider), *ref.watch(listParseLedgerProvider));
    } };

const state::ServiceProvider<TrashNotifier> trashNotifierProvider { QStringLiteral("trashNotifier"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        return new state::Service<TrashNotifier>(
            std::make_unique<TrashNotifier>(*ref.watch(lectureRepositoryProvider)));
    } };

} // namespace tavoni
