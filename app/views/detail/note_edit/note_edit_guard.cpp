/*
 * Guards the way into and out of the note editor: whether it may open, the push of its route, and
 * the question before unsaved text is dropped. The three coroutines share no state. The first two
 * find their services through the run that serves `context`, and each has a fixed answer for when
 * that run is gone.
 */
#include "app/views/detail/note_edit/note_edit_guard.h"

#include "app/core/connectivity_result.h"
#include "app/models/sample_lecture_id.h"
#include "app/navigation/app_routes.h"
#include "app/navigation/root_navigator.h"
#include "app/shell/connectivity_client.h"
#include "app/shell/error_presenter.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

QString noteEditorLocation(const QString &lectureId)
{
    return detailLocation(lectureId) + QStringLiteral("/edit");
}

QCoro::Task<bool> ensureNoteEditable(QPointer<QObject> context, QString lectureId)
{
    if (isSampleLectureId(lectureId))
        co_return false;
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    QPointer<ConnectivityClient> client = run ? run->read(connectivityClientProvider)->get() : nullptr;
    // Without a run or client the connection is unknown, which counts as permission, like a failed
    // check.
    if (!client)
        co_return true;
    ConnectivityResults links;
    try {
        QCoro::Task<ConnectivityResults> checking = client->checkConnectivity();
        links = co_await std::move(checking);
    } catch (const std::exception &) {
        // A platform that cannot tell is no reason to keep the user from their notes.
        co_return true;
    }
    // An empty report is let through before the links are judged, so only a report that names
    // links can refuse.
    if (links.isEmpty() || !everyLinkIsNone(links))
        co_return true;
    ErrorPresenter::show(context.data(), QStringLiteral("노트를 고치려면 인터넷 연결이 필요해요"));
    co_return false;
}

QCoro::Task<void> openNoteEditor(QPointer<QObject> context, NoteEditPageArgs args)
{
    state::Container *run = context ? state::containerServing(context.data()) : nullptr;
    router::Router *router = run ? run->read(rootNavigatorProvider)->mountedRouter() : nullptr;
    if (!router)
        co_return;
    const async::Future<QVariant> closed
        = router->push(noteEditorLocation(args.lectureId), QVariant::fromValue(std::move(args)));
    // The result of the pop is dropped; the wait only tells the caller that the editor has closed.
    co_await closed;
}

QCoro::Task<bool> confirmDiscardNoteEdit(QPointer<ScreenDialogs> dialogs)
{
    // With nobody to ask, the answer is to stay, so the typed text is kept.
    if (!dialogs)
        co_return false;
    const QString leave = QStringLiteral("leave");
    QCoro::Task<std::optional<QString>> asking
        = dialogs->alert(QStringLiteral("저장하지 않고 나갈까요?"), QStringLiteral("고친 내용이 사라져요."),
            { { QStringLiteral("stay"), QStringLiteral("계속 고치기"), false },
                { leave, QStringLiteral("나가기"), true } });
    const std::optional<QString> answer = co_await std::move(asking);
    // No answer compares unequal to `leave`, so a question that ends without a choice also means
    // staying.
    co_return answer == leave;
}

} // namespace tavoni
