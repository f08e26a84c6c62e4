/*
 * Keeps the lecture list up to date for the signed-in account. Changes, source failures and the
 * end of the sync all become requests in one queue, which a single coroutine works off: a compose
 * replaces the list, a failure is set beside it, and both are announced by the same signal. The
 * provider wires in the repository, the upload services and the sync, and replaces the whole
 * notifier when the sign-in state it was built for changes. Objects can go away while a coroutine
 * is suspended, so members are touched only after a check that the notifier still exists.
 */
#include "app/providers/lecture_list_provider.h"

#include "app/providers/auth_notifier.h"
#include "app/providers/lecture_list_compose.h"
#include "app/services/library/lecture_repository.h"
#include "app/services/library/lecture_sync.h"
#include "app/services/upload/upload_services.h"
#include "platform/db/change_watcher.h"
#include "platform/state/container.h"

#include "platform/async/guard.h"
#include "platform/async/spawn.h"

#include <QPointer>

namespace tavoni {

namespace {
const QString lectureListProviderTag = QStringLiteral("[LectureList] ");
}

// Having a value from the start keeps loading() false: the signed-out list is empty, not on its
// way.
LectureListNotifier::LectureListNotifier(QObject *parent)
    : QObject(parent)
    , m_hasValue(true)
{
}

LectureListNotifier *LectureListNotifier::signedOut(QObject *parent)
{
    return new LectureListNotifier(parent);
}

LectureListNotifier::LectureListNotifier(
    QList<ChangeSource> sources, async::Timers &timers, Compose compose, Sync sync, QObject *parent)
    : QObject(parent)
    , m_compose(std::move(compose))
{
    // Listening starts before the first compose, so changes made while it runs are composed after it.
    new MergedChangeSignals(
        std::move(sources), timers, [this] { ask(std::monostate {}); },
        [this](std::exception_ptr error) { ask(error); }, this);
    // The first compose does not wait for the sync, so cached lectures can show before it ends;
    // syncThenCompose asks for another afterwards.
    ask(std::monostate {});
    async::spawn(syncThenCompose(std::move(sync)), lectureListProviderTag);
}

// `sync` is taken by value, so its captures live in the coroutine's frame until the sync ends,
// even if the notifier is destroyed first.
QCoro::Task<void> LectureListNotifier::syncThenCompose(Sync sync)
{
    const QPointer<LectureListNotifier> self(this);
    std::exception_ptr failure;
    try {
        // Called inside the try, so a throw from the call itself is handled like one from the
        // await.
        QCoro::Task<void> syncing = sync();
        co_await std::move(syncing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The list composes after its sync whatever came of it; the failure itself only goes to the log.
    if (self)
        ask(std::monostate {});
    if (failure)
        std::rethrow_exception(failure);
}

// Queues the request and starts a drain unless one is running; a running drain picks it up in its
// loop.
void LectureListNotifier::ask(Request request)
{
    m_requests.append(std::move(request));
    if (m_draining)
        return;
    // Set before the spawn, because drain may run at once and lead to another ask; a second drain
    // would let two composes overlap.
    m_draining = true;
    async::spawn(drain(), lectureListProviderTag);
}

QCoro::Task<void> LectureListNotifier::drain()
{
    const QPointer<LectureListNotifier> self(this);
    // `self` is tested first, as a listener of stateChanged may have destroyed the notifier in the
    // previous round.
    while (self && !m_requests.isEmpty()) {
        const Request request = m_requests.takeFirst();
        // Source failures wait in the same queue as composes, so they show in the order they were
        // reported and a later compose clears them.
        if (const auto *error = std::get_if<std::exception_ptr>(&request)) {
            fail(*error);
            continue;
        }
        try {
            QCoro::Task<QList<Lecture>> composing = m_compose();
            QList<Lecture> lectures = co_await std::move(composing);
            // The notifier may have gone during the await; its members must not be touched then.
            if (!self)
                co_return;
            m_lectures = std::move(lectures);
            m_hasValue = true;
            // A new list clears the failure of an earlier round before listeners hear of it.
            m_failure = nullptr;
            m_error.clear();
            Q_EMIT stateChanged();
        } catch (...) {
            if (!self)
                co_return;
            fail(std::current_exception());
        }
    }
    if (self)
        m_draining = false;
}

// Leaves m_lectures and m_hasValue alone, so the last list stays on show. Before any list has
// come, a failure also ends loading().
void LectureListNotifier::fail(std::exception_ptr failure)
{
    m_failure = failure;
    m_error = async::describeFailure(failure);
    Q_EMIT stateChanged();
}

// The services are held by reference across the awaits and must outlive the coroutine; the user id
// is a copy.
QCoro::Task<QList<Lecture>> composeVisibleLectures(
    LectureRepository &lectures, UploadServices &uploads, const LectureLibrarySync &sync, std::optional<QString> userId)
{
    const QList<Lecture> cached = lectures.readLocal();
    QList<MediaUploadJobEntity> jobs;
    // Without a user there is no owner to ask for, so the list goes without job cards.
    if (userId && !userId->isEmpty()) {
        QCoro::Task<QList<MediaUploadJobEntity>> visible = uploads.getVisibleForOwner(userId);
        jobs = co_await std::move(visible);
    }
    QList<PendingRecordingEntity> recordings;
    // Asked after the jobs have been awaited, so a sync that settled in the meantime already
    // counts.
    if (sync.pendingRecordingsSettledFor(userId)) {
        QCoro::Task<QList<PendingRecordingEntity>> pending = uploads.getAllPendingRecordings(userId);
        recordings = co_await std::move(pending);
    }
    co_return composeCards(cached, jobs, recordings);
}

namespace {

// Reports changes only, hence the unnamed failure callback. The connection ends with `context`.
ChangeSource watcherSource(db::ChangeWatcher &watcher)
{
    return [&watcher](QObject *context, std::function<void()> changed, std::function<void(std::exception_ptr)>) {
        QObject::connect(&watcher, &db::ChangeWatcher::changed, context, changed);
    };
}

// Turns the failure of a watch into a call of `report`, so that it reaches the notifier's queue
// and shows in the list instead of ending in the spawned task.
QCoro::Task<void> reportingFailure(QCoro::Task<void> watch, std::function<void(std::exception_ptr)> report)
{
    try {
        co_await std::move(watch);
    } catch (...) {
        report(std::current_exception());
    }
}

ChangeSource cachedLecturesSource(LectureRepository &lectures)
{
    return
        [&lectures](QObject *context, std::function<void()> changed, std::function<void(std::exception_ptr)> failed) {
            QCoro::Task<void> watching = lectures.watchLocalChanges(context, changed);
            async::spawn(reportingFailure(std::move(watching), std::move(failed)), lectureListProviderTag);
        };
}

// An account that still has to give consent sees its lectures too; every other phase gets the
// signed-out list.
bool showsLectures(AuthPhase phase)
{
    return phase == AuthPhase::authenticated || phase == AuthPhase::needsConsent;
}

} // namespace

const state::Provider<LectureListNotifier> lectureListProvider { QStringLiteral("lectureList"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) -> LectureListNotifier * {
        // Read and not watched, since the handler below decides which sign-in changes matter.
        AuthNotifier *auth = ref.container()->read(authProvider);
        // This copy is the state the list is built for, and later states are compared with it.
        const AuthState at = auth->state();
        LectureListNotifier *list = nullptr;
        if (!showsLectures(at.phase)) {
            list = LectureListNotifier::signedOut();
        } else {
            LectureRepository &lectures = *ref.watch(lectureRepositoryProvider);
            UploadServices &uploads = *ref.watch(uploadServicesProvider)->get();
            LectureLibrarySync &sync = *ref.watch(lectureLibrarySyncProvider)->get();
            const std::optional<QString> userId = at.userId;
            list = new LectureListNotifier(
                { cachedLecturesSource(lectures), watcherSource(uploads.watchChanges()),
                    watcherSource(uploads.watchPendingRecordingChanges()) },
                async::timers(),
                [&lectures, &uploads, &sync, userId] {
                    // The captured id ties each compose to the account the list was made for.
                    return composeVisibleLectures(lectures, uploads, sync, userId);
                },
                [&sync, userId] { return sync.syncLectures(userId, false); });
        }
        // Only the sign-in triple rebuilds the list; other changes of the sign-in state leave it be.
        QObject::connect(auth, &AuthNotifier::stateChanged, list,
            async::guarded(lectureListProviderTag, [list, auth, at, ref]() mutable {
                // `list` is the connection's context, so the handler, which also captures it, goes
                // when the list does.
                const AuthState now = auth->state();
                if (now.phase != at.phase || now.userId != at.userId || now.refreshEpoch != at.refreshEpoch)
                    ref.invalidateSelf();
            }));
        return list;
    } };

} // namespace tavoni
