/*
 * Syncs the lecture list for whoever is signed in when the coroutine starts, either awaited by the
 * caller or started detached. The run is checked before its services are read, so a late call ends
 * quietly.
 */
#include "app/views/dashboard/actions/lecture_refresh.h"

#include "app/services/library/lecture_sync.h"
#include "app/views/root/logout_flow.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"

namespace tavoni {

QCoro::Task<void> refreshLectures(QPointer<state::Container> run)
{
    if (!run)
        co_return;
    SessionExit *session = run->read(sessionExitProvider)->get();
    QCoro::Task<void> sync
        = run->read(lectureLibrarySyncProvider)->get()->syncLectures(session->signedInUserId(), true);
    co_await std::move(sync);
}

void requestLectureRefresh(QPointer<state::Container> run, const QString &logTag)
{
    async::spawn(refreshLectures(std::move(run)), logTag);
}

} // namespace tavoni
