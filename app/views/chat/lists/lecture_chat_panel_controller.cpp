/*
 * Keeps a lecture's chat panel in step with two sources: the chat notifier, which tells the shown
 * conversation and whether a draft is open, and the load of that lecture's conversations.
 * Attaching a container or changing the lecture leads through follow() and connectLoad() to
 * update(), which merges both into the list and signals the view. User actions go to the notifier
 * or invalidate the load, and their results return by the same path. Until a container is
 * attached, these actions do nothing.
 */
#include "app/views/chat/lists/lecture_chat_panel_controller.h"

#include "app/models/lecture_kind_labels.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/navigation_state.h"
#include "app/views/chat/lists/chat_list_flows.h"
#include "app/views/chat/lists/open_all_chats.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

namespace tavoni {

namespace {

const QString lectureChatPanelTag = QStringLiteral("[LectureChatPanel] ");

} // namespace

LectureChatPanelController::LectureChatPanelController(QObject *parent)
    : QObject(parent)
{
}

LectureChatPanelController::~LectureChatPanelController()
{
    // The QObject base drops its connections only after the members are destroyed, so this one is
    // cut while update() could still use them.
    disconnect(m_loadConnection);
}

void LectureChatPanelController::setDialogs(ScreenDialogs *dialogs)
{
    m_dialogs = dialogs;
}

void LectureChatPanelController::componentComplete()
{
    async::guard(lectureChatPanelTag, [&] {
        // A container attached before QML finished the component is kept. If none serves this
        // object, the panel stays unattached and its body remains loading.
        if (m_run)
            return;
        if (state::Container *run = state::containerServing(this))
            attach(*run);
    });
}

void LectureChatPanelController::attach(state::Container &container)
{
    m_run = &container;
    m_chat = container.listen(chatProvider);
    connect(m_chat.get(), &ChatNotifier::stateChanged, this, async::guarded(lectureChatPanelTag, [this] { update(); }));
    // The lecture id may have been set before the container was there; following now picks it up,
    // and with no id yet it just updates the view.
    follow();
}

void LectureChatPanelController::setLectureId(const QString &lectureId)
{
    async::guard(lectureChatPanelTag, [&] {
        if (lectureId == m_lectureId)
            return;
        m_lectureId = lectureId;
        // Must come before follow(): otherwise the previous lecture's rows would count as shown
        // before and stay visible while the new list loads.
        m_list.forget();
        Q_EMIT inputsChanged();
        follow();
    });
}

void LectureChatPanelController::setIsBook(bool isBook)
{
    async::guard(lectureChatPanelTag, [&] {
        if (isBook == m_isBook)
            return;
        // The kind only changes the texts, so the load is left alone.
        m_isBook = isBook;
        Q_EMIT inputsChanged();
    });
}

void LectureChatPanelController::setPane(QQuickItem *pane)
{
    async::guard(lectureChatPanelTag, [&] {
        if (pane == m_pane)
            return;
        m_pane = pane;
        Q_EMIT inputsChanged();
    });
}

router::RoutePage *LectureChatPanelController::route() const
{
    return m_route;
}

void LectureChatPanelController::setRoute(router::RoutePage *route)
{
    async::guard(lectureChatPanelTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT inputsChanged();
    });
}

QString LectureChatPanelController::title() const
{
    return LectureKindLabels(m_isBook).chatPanelTitle();
}

QString LectureChatPanelController::emptyText() const
{
    return LectureKindLabels(m_isBook).chatPanelEmpty();
}

void LectureChatPanelController::follow()
{
    // The old load is let go first, so a cleared lecture id leaves no load at all, which update()
    // shows as loading.
    disconnect(m_loadConnection);
    m_load = {};
    if (m_run && !m_lectureId.isEmpty()) {
        // An invalidated list (the panel opening, a retry, a change made elsewhere) comes back as a new load.
        m_load = m_run->listen(
            lectureChatsProvider, m_lectureId, async::guarded(lectureChatPanelTag, [this] { connectLoad(); }));
    }
    // The callback above serves later replacements; this call hooks up the load at hand, or shows
    // that there is none.
    connectLoad();
}

void LectureChatPanelController::connectLoad()
{
    // Runs again for every replaced load, so dropping the previous connection keeps update() from
    // being called by an old load or twice for one change.
    disconnect(m_loadConnection);
    if (ConversationsLoad *load = m_load.get()) {
        m_loadConnection
            = connect(load, &LoadState::changed, this, async::guarded(lectureChatPanelTag, [this] { update(); }));
    }
    update();
}

void LectureChatPanelController::update()
{
    ConversationsLoad *load = m_load.get();
    std::optional<QString> current;
    bool newChat = false;
    if (ChatNotifier *chat = m_chat.get(); chat && !m_lectureId.isEmpty()) {
        const ChatThread thread = chat->state().threadFor(m_lectureId);
        // While the thread is still deciding, current stays empty and no row is marked.
        if (!thread.isDeciding())
            current = thread.conversationId;
        newChat = chat->state().isDraft(m_lectureId);
    }
    // Taken before the list update so the two bodies can be compared. If only the marked row moves
    // from one conversation to another, the body stays list and viewChanged is not sent; the
    // model's own dataChanged tells the view.
    const ChatPanelBody before = m_list.body();
    m_list.update(load, load ? load->conversations() : QList<ChatConversation>(), current, newChat);
    if (before == m_list.body() && newChat == m_newChatCurrent)
        return;
    m_newChatCurrent = newChat;
    Q_EMIT viewChanged();
}

void LectureChatPanelController::retry()
{
    async::guard(lectureChatPanelTag, [&] {
        // Nothing is fetched here directly: invalidating makes the provider supply a new load,
        // which the listener set in follow() then connects.
        if (m_run && !m_lectureId.isEmpty())
            m_run->invalidate(lectureChatsProvider, m_lectureId);
    });
}

void LectureChatPanelController::startNewChat()
{
    async::guard(lectureChatPanelTag, [&] {
        if (ChatNotifier *chat = m_chat.get(); chat && !m_lectureId.isEmpty()) {
            chat->startNewChat(m_lectureId);
            requestFieldFocus();
        }
    });
}

void LectureChatPanelController::open(const QString &conversationId)
{
    async::guard(lectureChatPanelTag, [&] {
        if (ChatNotifier *chat = m_chat.get(); chat && !m_lectureId.isEmpty() && !conversationId.isEmpty()) {
            // Opening runs detached and the focus is requested without waiting for it to finish.
            async::spawn(chat->openConversation(m_lectureId, conversationId), lectureChatPanelTag);
            requestFieldFocus();
        }
    });
}

void LectureChatPanelController::requestFieldFocus()
{
    if (m_run)
        m_run->read(navigationProvider)->requestChatFocus(m_lectureId);
}

void LectureChatPanelController::showActions(const QString &conversationId)
{
    async::guard(lectureChatPanelTag, [&] {
        // An id that is no longer listed opens nothing. The flow gets its own copy of the
        // conversation, so a list update while the sheet is open does not affect it.
        if (const std::optional<ChatConversation> conversation = m_list.model().find(conversationId))
            startChatActions(m_run, screenDialogsFor(m_dialogs, m_pane, this), *conversation);
    });
}

void LectureChatPanelController::openAllChats()
{
    async::guard(lectureChatPanelTag, [&] {
        // The namespace is spelled out because this method hides the free function of the same
        // name. A pane outside a window passes a width of 0.
        if (router::Router *router = m_route ? m_route->router() : nullptr; router && m_run)
            tavoni::openAllChats(*m_run, *router, windowWidthOf(m_pane));
    });
}

} // namespace tavoni
