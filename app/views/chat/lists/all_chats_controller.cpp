/*
 * Drives the list of all chats: it joins the conversations with lecture titles and folder names,
 * and works out which body and footer the screen shows. componentComplete() finds the container
 * and attaches; from then on a change in any of the three notifiers runs update(), which builds
 * the entries from scratch. Refresh, retry and scrolling only start work on the chat notifier,
 * whose state changes come back through the same path. Taps look the conversation up in the model
 * by its id.
 */
#include "app/views/chat/lists/all_chats_controller.h"

#include "app/providers/chat/all_chats_notifier.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/folder_list_provider.h"
#include "app/providers/layout/pane_notifiers.h"
#include "app/providers/lecture_list_provider.h"
#include "app/shell/error_presenter.h"
#include "app/views/chat/lists/chat_list_flows.h"
#include "app/views/chat/lists/chat_list_texts.h"
#include "app/views/chat/unified_chat_route.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString allChatsControllerTag = QStringLiteral("[AllChats] ");

} // namespace

AllChatsController::AllChatsController(QObject *parent)
    : QObject(parent)
{
}

AllChatsController::~AllChatsController()
{
    // Cut before the members are destroyed; QObject's own cleanup comes later, and a change
    // announced in between would run update() on them.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
}

void AllChatsController::setDialogs(ScreenDialogs *dialogs)
{
    m_dialogs = dialogs;
}

void AllChatsController::componentComplete()
{
    async::guard(allChatsControllerTag, [&] {
        // Attaching happens once; a second completion must not listen or refresh again.
        if (m_run)
            return;
        if (state::Container *run = state::containerServing(this))
            attach(*run);
    });
}

void AllChatsController::attach(state::Container &container)
{
    m_run = &container;
    // Runs listen() rather than update(), because the connections have to be made anew to whatever
    // notifiers the listeners then hold.
    const auto again = async::guarded(allChatsControllerTag, [this] { listen(); });
    m_all = container.listen(allChatsProvider, again);
    m_lectures = container.listen(lectureListProvider, again);
    m_folders = container.listen(folderListProvider, again);
    // Fills the model at once from the state the notifiers already have, before the refresh below
    // is even started.
    listen();
    // The list is fresh each time the screen opens; the last one shows meanwhile.
    async::postToNextTurn(async::guarded(allChatsControllerTag, [self = QPointer(this)] {
        // The controller may be destroyed before the next turn comes; the QPointer is null then
        // and the refresh is dropped.
        if (self)
            self->refresh();
    }));
}

void AllChatsController::setEmbedded(bool embedded)
{
    async::guard(allChatsControllerTag, [&] {
        if (embedded == m_embedded)
            return;
        m_embedded = embedded;
        Q_EMIT inputsChanged();
    });
}

void AllChatsController::setPane(QQuickItem *pane)
{
    async::guard(allChatsControllerTag, [&] {
        if (pane == m_pane)
            return;
        m_pane = pane;
        Q_EMIT inputsChanged();
    });
}

router::RoutePage *AllChatsController::route() const
{
    return m_route;
}

void AllChatsController::setRoute(router::RoutePage *route)
{
    async::guard(allChatsControllerTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT inputsChanged();
    });
}

router::Router *AllChatsController::router() const
{
    // Null until a route is set, and open() then pushes no page.
    return m_route ? m_route->router() : nullptr;
}

void AllChatsController::listen()
{
    // Old connections go first, or a notifier that stayed the same would run update() twice for
    // each change.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const auto follow = async::guarded(allChatsControllerTag, [this] { update(); });
    if (AllChatsNotifier *all = m_all.get())
        m_connections.append(connect(all, &AllChatsNotifier::stateChanged, this, follow));
    if (LectureListNotifier *lectures = m_lectures.get())
        m_connections.append(connect(lectures, &LectureListNotifier::stateChanged, this, follow));
    if (FolderListNotifier *folders = m_folders.get())
        m_connections.append(connect(folders, &FolderListNotifier::stateChanged, this, follow));
    update();
}

void AllChatsController::update()
{
    AllChatsNotifier *all = m_all.get();
    // Without the chat notifier the last entries and view are left as they are.
    if (!all)
        return;
    const AllChatsState &state = all->state();
    // Both maps are built once per update so that each conversation is labelled by a lookup; they
    // stay empty while their list is not there.
    QHash<QString, QString> titles;
    if (LectureListNotifier *lectures = m_lectures.get()) {
        for (const Lecture &lecture : lectures->lectures())
            titles.insert(lecture.id, lecture.title);
    }
    QHash<QString, QString> names;
    if (FolderListNotifier *folders = m_folders.get()) {
        for (const Folder &folder : folders->folders())
            names.insert(folder.id, folder.name);
    }
    QList<ChatListEntry> entries;
    for (const ChatConversation &conversation : state.items()) {
        ChatListEntry entry { conversation };
        // An entry gets one of the two labels: the scope for a unified chat, the lecture's title
        // for any other.
        if (conversation.isUnified())
            entry.scopeLabel = allChatsScopeLabel(conversation, names);
        else
            entry.lectureTitle = allChatsLectureTitle(conversation, titles);
        entries.append(std::move(entry));
    }
    m_model.setEntries(std::move(entries));

    // An error takes over the body only before the first load; once loaded, the rows stay and the
    // error moves to the footer. An error is tested before loading here, so a first load with an
    // error set reads as failed.
    AllChatsBody body = AllChatsBody::list;
    if (!state.loaded)
        body = state.error ? AllChatsBody::failed : AllChatsBody::loading;
    else if (m_model.entries().isEmpty())
        body = AllChatsBody::empty;
    AllChatsFooter footer = AllChatsFooter::none;
    // Here loading comes first, so with both set the footer shows the load.
    if (state.loading)
        footer = AllChatsFooter::loading;
    else if (state.error)
        footer = AllChatsFooter::error;
    // The trailing row exists only under a list with rows. The footer value is worked out for the
    // other bodies too, so it alone does not mean that a footer is drawn.
    m_model.setTrailing(body == AllChatsBody::list && footer != AllChatsFooter::none);
    // viewChanged() covers these three values only; the entries have already gone to the model, so
    // a renamed lecture alone does not emit it.
    if (body == m_body && footer == m_footer && state.offline == m_offline)
        return;
    m_body = body;
    m_footer = footer;
    m_offline = state.offline;
    Q_EMIT viewChanged();
}

void AllChatsController::refresh()
{
    async::guard(allChatsControllerTag, [&] {
        if (AllChatsNotifier *all = m_all.get())
            async::spawn(all->refresh(), allChatsControllerTag);
    });
}

void AllChatsController::retry()
{
    async::guard(allChatsControllerTag, [&] {
        if (AllChatsNotifier *all = m_all.get())
            async::spawn(all->retry(), allChatsControllerTag);
    });
}

void AllChatsController::scrolled(qreal remaining)
{
    async::guard(allChatsControllerTag, [&] {
        AllChatsNotifier *all = m_all.get();
        // Each report below nextPageDistance asks for more, with no check here for a load already
        // under way.
        if (all && remaining < nextPageDistance)
            async::spawn(all->loadMore(), allChatsControllerTag);
    });
}

void AllChatsController::open(const QString &conversationId)
{
    async::guard(allChatsControllerTag, [&] {
        const std::optional<ChatConversation> conversation = m_model.find(conversationId);
        // The conversation may have left the list since the row was drawn; the tap then does
        // nothing.
        if (!conversation || !m_run)
            return;
        if (conversation->isUnified()) {
            // Embedded, a unified chat opens in the dashboard's pane; otherwise it is pushed as a
            // page. A lecture's chat further down is pushed in both cases.
            if (m_embedded)
                m_run->read(dashboardPaneProvider)->openUnifiedFromList(conversation->id);
            else if (router::Router *pages = router())
                pages->pushPage(UnifiedChatScreen::route(conversation->id));
            return;
        }
        const std::optional<QString> lectureId = conversation->lectureId();
        // A chat that is neither unified nor tied to a lecture has no page to open, so the user is
        // told instead.
        if (!lectureId) {
            ErrorPresenter::show(m_pane, noLectureText);
            return;
        }
        if (router::Router *pages = router())
            pages->pushPage(lectureChatLocation(*lectureId, conversation->id));
    });
}

void AllChatsController::showActions(const QString &conversationId)
{
    async::guard(allChatsControllerTag, [&] {
        // The actions get a copy of the conversation, so an update() that replaces the entries
        // meanwhile does not affect what they were started with.
        if (const std::optional<ChatConversation> conversation = m_model.find(conversationId))
            startChatActions(m_run, screenDialogsFor(m_dialogs, m_pane, this), *conversation);
    });
}

} // namespace tavoni
