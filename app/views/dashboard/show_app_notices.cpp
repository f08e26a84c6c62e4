/*
 * Shows the unseen notices one at a time, each behind the same gates: the screen is in front, the
 * notice is still unseen, and the screen is in front again after that answer. A failed screen
 * check ends the whole run, while a notice already seen or left unconfirmed only gives way to the
 * next.
 */
#include "app/views/dashboard/show_app_notices.h"

#include "app/widgets/screen_dialogs.h"

namespace tavoni {

namespace {

// The dialogs are tested after the wait, during which they may have gone. Both parameters are
// references, so the caller must keep them alive until the task ends, as showAppNotices() does by
// awaiting it.
QCoro::Task<bool> frontAndMounted(const QPointer<ScreenDialogs> &dialogs, const UntilFront &untilFront)
{
    QCoro::Task<bool> waiting = untilFront();
    const bool front = co_await std::move(waiting);
    co_return front &&dialogs && dialogs->isMounted();
}

} // namespace

QCoro::Task<void> showAppNotices(
    QPointer<ScreenDialogs> dialogs, AppNoticeService service, QList<AppNotice> notices, UntilFront untilFront)
{
    for (const AppNotice &notice : notices) {
        QCoro::Task<bool> before = frontAndMounted(dialogs, untilFront);
        const bool frontBefore = co_await std::move(before);
        if (!frontBefore)
            co_return;
        QCoro::Task<bool> checking = service.stillUnseen(notice.id);
        const bool unseen = co_await std::move(checking);
        if (!unseen)
            continue;
        // The check took a moment, in which the user may have opened another screen.
        QCoro::Task<bool> again = frontAndMounted(dialogs, untilFront);
        const bool frontAgain = co_await std::move(again);
        if (!frontAgain)
            co_return;
        QCoro::Task<bool> showing = dialogs->showNotice(notice.title, notice.body);
        const bool confirmed = co_await std::move(showing);
        // Not recorded as seen, so the run goes on without marking it.
        if (!confirmed)
            continue;
        QCoro::Task<void> marking = service.markSeen(notice.id);
        co_await std::move(marking);
    }
}

QCoro::Task<void> showUnseenAppNotices(QPointer<ScreenDialogs> dialogs, AppNoticeService service, UntilFront untilFront)
{
    QCoro::Task<QList<AppNotice>> fetching = service.fetchUnseen();
    const QList<AppNotice> notices = co_await std::move(fetching);
    if (notices.isEmpty())
        co_return;
    QCoro::Task<void> showing = showAppNotices(std::move(dialogs), service, notices, std::move(untilFront));
    co_await std::move(showing);
}

} // namespace tavoni
