/*
 * Joins the trash screen to a run: it listens to the run's lecture and chat lists, copies them
 * into two row models and decides what each tab shows. A restore or delete looks up its row, asks
 * the user, then calls the run's actions in a spawned coroutine. Success changes nothing here; the
 * rows change when a list signals again. Dialogs and a run must both be set before a question can
 * be asked.
 */
#include "app/views/trash/trash_controller.h"

#include "app/providers/archived_lecture_list_provider.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/services/chat/chat_error.h"
#include "app/shell/error_presenter.h"
#include "app/views/trash/trash_actions.h"
#include "app/views/trash/trash_rows.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/log/log.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"
#include "platform/time/clock.h"
#include "platform/time/local_date.h"

#include <QQuickItem>

namespace tavoni {

namespace {

const QString trashControllerTag = QStringLiteral("[Trash] ");

QString quoted(const QString &title)
{
    return QLatin1Char('"') + title + QLatin1Char('"');
}

QString purgeFailureText(const std::exception_ptr &failure)
{
    // A lecture or chat whose answer is still being written cannot go yet, and the server says so.
    return chatPurgeInProgressMessage(failure).value_or(TrashController::deleteFailedText);
}

// Ignores the failure; the parameter is there to fit the FailureText signature that
// purgeFailureText() shares.
QString restoreFailureText(const std::exception_ptr &)
{
    return TrashController::restoreFailedText;
}

} // namespace

TrashController::TrashController(QObject *parent)
    : QObject(parent)
{
}

TrashController::~TrashController() = default;

void TrashController::componentComplete()
{
    async::guard(trashControllerTag, [&] {
        // Dialogs set earlier are kept, and so is a run attached earlier, which is why both are
        // checked before the defaults are used.
        if (!m_dialogs)
            setDialogs(new ModalScreenDialogs(qobject_cast<QQuickItem *>(parent()), this));
        if (m_run)
            return;
        if (state::Container *run = state::containerServing(this))
            attach(*run);
    });
}

void TrashController::attach(state::Container &container)
{
    m_run = &container;
    // Borrowed from the run's service, not owned by the controller.
    m_actions = container.read(trashActionsProvider)->get();
    const auto again = async::guarded(trashControllerTag, [this] { listen(); });
    // Both listeners have to be stored before the listen() below, which reads them to find the
    // objects to connect to. Later it runs again whenever a provider reports a change.
    m_lectureList = container.listen(archivedLectureListProvider, again);
    m_chatList = container.listen(trashedChatsProvider, again);
    listen();
}

void TrashController::setDialogs(ScreenDialogs *dialogs)
{
    m_dialogs = dialogs;
}

void TrashController::setTabValue(int tab)
{
    async::guard(trashControllerTag, [&] {
        // QML can pass any int, so a value that is neither tab is ignored: 7 leaves the tab as it
        // is. Choosing the current tab again sends no signal.
        const auto next = TrashTab(tab);
        if (next == m_tab || (next != TrashTab::lectures && next != TrashTab::chats))
            return;
        m_tab = next;
        Q_EMIT tabChanged();
    });
}

void TrashController::listen()
{
    // A provider may hand out a new object after a reload, so the old connections are dropped and
    // made anew on the current one. Without this, repeated calls would pile up connections and run
    // update() several times per change.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const auto follow = async::guarded(trashControllerTag, [this] { update(); });
    if (ArchivedLectureListNotifier *lectures = m_lectureList.get())
        m_connections.append(connect(lectures, &ArchivedLectureListNotifier::stateChanged, this, follow));
    if (ConversationsLoad *chats = m_chatList.get())
        m_connections.append(connect(chats, &ConversationsLoad::changed, this, follow));
    // Catches up with whatever the objects already hold, since their earlier signals were missed.
    update();
}

void TrashController::update()
{
    // One reading of the clock serves both lists, so their remaining days are counted from the
    // same moment even around midnight.
    const time::Instant now = time::clock().now();
    if (ArchivedLectureListNotifier *lectures = m_lectureList.get()) {
        m_lectures.setLectures(lectures->lectures(), now);
        // The order decides: a failure wins over loading, and loading over the row count. A list
        // that is reloading with 3 rows therefore shows loading, not the rows. When the listener
        // holds no object, the previous rows and body stay.
        m_lectureBody = lectures->failure()  ? TrashBody::failed
            : lectures->loading()            ? TrashBody::loading
            : lectures->lectures().isEmpty() ? TrashBody::empty
                                             : TrashBody::list;
    }
    if (ConversationsLoad *chats = m_chatList.get()) {
        // Chats are counted in calendar days, so the instant becomes a local date first; lectures
        // take the instant itself.
        m_chats.setChats(chats->conversations(), time::localDate(now));
        m_chatBody = chats->failed()    ? TrashBody::failed
            : chats->loading()          ? TrashBody::loading
            : m_chats.chats().isEmpty() ? TrashBody::empty
                                        : TrashBody::list;
    }
    Q_EMIT listsChanged();
}

void TrashController::restoreLecture(const QString &lectureId)
{
    async::guard(trashControllerTag, [&] {
        // The pointer leads into the model's list and is used only to build the question. The
        // action captures the id by value, because it runs after the user has answered, when the
        // list may have been replaced.
        const ArchivedLecture *lecture = m_lectures.find(lectureId);
        if (!lecture)
            return;
        start(
            { false, QStringLiteral("강의 복원"), quoted(lecture->title) + QStringLiteral(" 강의를 복원할까요?"),
                QStringLiteral("복원하기") },
            [lectureId](TrashActions &actions) { return actions.restoreLecture(lectureId); }, restoreFailureText);
    });
}

void TrashController::deleteLecture(const QString &lectureId)
{
    async::guard(trashControllerTag, [&] {
        // The row only has to exist still; its title is not part of this question.
        if (!m_lectures.find(lectureId))
            return;
        start(
            { true, QStringLiteral("영구 삭제"), QStringLiteral("이 작업은 되돌릴 수 없어요. 정말 삭제할까요?"),
                QStringLiteral("삭제") },
            [lectureId](TrashActions &actions) { return actions.deleteLecture(lectureId); }, purgeFailureText);
    });
}

void TrashController::restoreChat(const QString &conversationId)
{
    async::guard(trashControllerTag, [&] {
        const ChatConversation *chat = m_chats.find(conversationId);
        if (!chat)
            return;
        // The question quotes the title as it is, so an untitled chat shows two quotation marks.
        start(
            { false, QStringLiteral("채팅 복원"), quoted(chat->title) + QStringLiteral(" 채팅을 복원할까요?"),
                QStringLiteral("복원하기") },
            [conversationId](TrashActions &actions) { return actions.restoreChat(conversationId); },
            restoreFailureText);
    });
}

void TrashController::purgeChat(const QString &conversationId)
{
    async::guard(trashControllerTag, [&] {
        if (!m_chats.find(conversationId))
            return;
        start(
            { true, QStringLiteral("영구 삭제"), QStringLiteral("이 작업은 되돌릴 수 없어요. 정말 삭제할까요?"),
                QStringLiteral("삭제") },
            [conversationId](TrashActions &actions) { return actions.purgeChat(conversationId); }, purgeFailureText);
    });
}

void TrashController::reloadLectures()
{
    async::guard(trashControllerTag, [&] {
        // Only marks the list as outdated in the run; the new state arrives through the listeners
        // set in attach(). Before a run is attached this does nothing.
        if (m_run)
            m_run->invalidate(archivedLectureListProvider);
    });
}

void TrashController::reloadChats()
{
    async::guard(trashControllerTag, [&] {
        if (m_run)
            m_run->invalidate(trashedChatsProvider);
    });
}

void TrashController::start(Question question, Action action, FailureText failureText)
{
    if (!m_dialogs || !m_actions)
        return;
    // The coroutine outlives this call, so question, action and failure text are moved into it
    // rather than referenced.
    async::spawn(
        ask(m_dialogs, m_actions, std::move(question), std::move(action), std::move(failureText)), trashControllerTag);
}

// Static, so it cannot touch the controller after a wait; what it needs comes in as parameters. It
// asks, stops quietly on a refusal, runs the action, and reports only a failure.
QCoro::Task<void> TrashController::ask(
    QPointer<ScreenDialogs> dialogs, TrashActions *actions, Question question, Action action, FailureText failureText)
{
    // The screen, not the row: a message still shows once the row has left the list.
    const QPointer<QObject> screen = dialogs->context();
    QCoro::Task<bool> asking = question.danger ? dialogs->danger(question.title, question.body, question.confirmLabel)
                                               : dialogs->confirm(question.title, question.body, question.confirmLabel);
    const bool confirmed = co_await std::move(asking);
    // The screen can close while the question is open, which clears the pointer or unmounts the
    // dialogs; the action is then not started even if the user confirmed.
    if (!confirmed || !dialogs || !dialogs->isMounted())
        co_return;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> acting = action(*actions);
        co_await std::move(acting);
    } catch (...) {
        // Kept beyond the handler so that logging and the message can follow the try block; null
        // means the action succeeded.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The log line is written even when the screen has gone; only the message needs it.
    log::write(trashControllerTag + question.title + QStringLiteral(" 실패: ") + async::describeFailure(failure));
    if (screen)
        ErrorPresenter::show(screen, failureText(failure));
}

} // namespace tavoni
