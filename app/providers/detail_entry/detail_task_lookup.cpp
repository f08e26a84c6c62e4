/*
 * Runs one server request for a lecture and turns its outcome, good or bad, into a DetailEntry.
 * The constructor starts the coroutine lookUp, which stores the entry and then emits settled. An
 * instance sends no second request: a change of account invalidates the provider, and a fresh
 * notifier asks again. Disposal and the request share one cancel token, which also tells lookUp to
 * drop a late answer.
 */
#include "app/providers/detail_entry/detail_task_lookup.h"

#include "app/core/app_exception.h"
#include "app/navigation/auth_state_source.h"
#include "app/providers/auth_notifier.h"
#include "app/services/api/api_service.h"
#include "app/services/session/purged_lectures.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/http/request_failure.h"

#include <QPointer>

#include <stdexcept>

namespace tavoni {

namespace {

const QString detailTaskLookupTag = QStringLiteral("[DetailEntry] ");

// A status means something only with a response, so that is tested first: 404 gives not found,
// while 500 or a lost connection gives failed.
DetailEntry entryForStatus(const http::RequestFailure &failure)
{
    return failure.hasResponse() && failure.status() == 404 ? DetailEntry::notFound() : DetailEntry::failed();
}

// The parameters are taken by value because the coroutine can outlive the call that started it. A
// service destroyed by then becomes an exception, which ends as a failed entry.
QCoro::Task<Lecture> fetchTask(QPointer<ApiService> api, QString taskId, async::CancelToken cancel)
{
    if (!api)
        throw std::runtime_error("the backend service is gone");
    QCoro::Task<Lecture> fetching = api->getTask(std::move(taskId), std::move(cancel));
    co_return co_await std::move(fetching);
}

} // namespace

const QString DetailTaskLookupNotifier::closedReason = QStringLiteral("상세 화면이 닫혔어요");

DetailEntry detailEntryForFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const http::RequestFailure &requestFailure) {
        return entryForStatus(requestFailure);
    } catch (const AppException &appFailure) {
        // A wrapped failure is judged by its cause, so a 404 inside an AppException still gives
        // not found.
        return entryForStatus(appFailure.cause());
    } catch (...) {
        return DetailEntry::failed();
    }
}

DetailTaskLookupNotifier::DetailTaskLookupNotifier(
    state::Ref ref, AuthStateSource &auth, bool purged, QString lectureId, DetailTaskFetcher fetcher)
{
    // Another account may see another answer.
    connect(&auth, &AuthStateSource::changed, this,
        async::guarded(detailTaskLookupTag, [ref, userId = auth.current().userId](const AuthState &now) mutable {
            // Compared with the user at construction, so a state change that keeps the same user
            // keeps the answer too.
            if (now.userId != userId)
                ref.invalidateSelf();
        }));
    if (purged) {
        // No request is sent and settled is not emitted; the entry can be read as soon as the
        // notifier exists.
        m_entry = DetailEntry::notFound();
        return;
    }
    const async::CancelToken cancel;
    ref.onDispose([cancel] {
        if (!cancel.isCancelled())
            cancel.cancel(closedReason);
    });
    async::spawn(lookUp(std::move(lectureId), std::move(fetcher), cancel), detailTaskLookupTag);
}

QCoro::Task<void> DetailTaskLookupNotifier::lookUp(
    QString lectureId, DetailTaskFetcher fetcher, async::CancelToken cancel)
{
    // Taken before the first suspension, because the notifier may be destroyed while the request
    // runs; members may be touched only after the check below.
    const QPointer<DetailTaskLookupNotifier> self(this);
    DetailEntry entry;
    try {
        QCoro::Task<Lecture> fetching = fetcher(lectureId, cancel);
        const Lecture task = co_await std::move(fetching);
        // The lecture only serves this screen; nothing stores it.
        entry = DetailEntry::resolvedFrom(task);
    } catch (...) {
        entry = detailEntryForFailure(std::current_exception());
    }
    // A disposed lookup drops its late answer.
    if (!self || cancel.isCancelled())
        co_return;
    // Stored before the signal, since DetailEntryNotifier reads entry() while it handles settled.
    m_entry = entry;
    Q_EMIT settled();
}

DetailTaskLookupNotifier *makeDetailTaskLookup(state::Ref &ref, AuthStateSource &auth, const QString &lectureId)
{
    // Watched, so marking the lecture later rebuilds the lookup, this time without a request.
    const bool purged = ref.watch(purgedLectureProvider, lectureId)->purged();
    return new DetailTaskLookupNotifier(ref, auth, purged, lectureId, *ref.watch(detailTaskFetcherProvider)->get());
}

const state::ServiceProvider<DetailTaskFetcher> detailTaskFetcherProvider { QStringLiteral("detailTaskFetcher"),
    state::Lifetime::KeepAlive, [](state::Ref &ref) {
        // The fetcher is kept for the run and holds the service weakly; fetchTask checks the
        // pointer at each call.
        QPointer<ApiService> api = ref.watch(apiServiceProvider);
        return new state::Service<DetailTaskFetcher>(std::make_unique<DetailTaskFetcher>(
            [api](QString taskId, async::CancelToken cancel) { return fetchTask(api, std::move(taskId), cancel); }));
    } };

const state::Family<DetailTaskLookupNotifier, QString> detailTaskLookupProvider { QStringLiteral("detailTaskLookup"),
    state::Lifetime::AutoDispose, [](state::Ref &ref, const QString &lectureId) {
        return makeDetailTaskLookup(ref, *ref.watch(authProvider), lectureId);
    } };

} // namespace tavoni
