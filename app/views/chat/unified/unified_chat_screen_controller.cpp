/*
 * Keeps a chat screen and its drawer on one current id, m_conversationId. Once a container is
 * attached, start() settles that id, begins following it in ChatNotifier and puts the actual
 * opening off to the next turn. Later changes of conversation go through switchTo(), which swaps
 * the follow, held as a release function in m_release, and then posts its follow-up. Notifier
 * changes come back through stateChanged, which replaces a gone conversation and refreshes the
 * drawer. The drawer's listeners exist from its first opening on, and updateDrawer() does nothing
 * before that.
 */
#include "app/views/chat/unified/unified_chat_screen_controller.h"

#include "app/providers/chat/chat_folders.h"
#include "app/providers/chat/chat_list_providers.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/providers/chat/unified_chat_scope.h"
#include "app/providers/folder_list_provider.h"
#include "app/views/chat/lists/chat_list_flows.h"
#include "app/views/chat/lists/open_all_chats.h"
#include "app/widgets/screen_dialogs.h"
#include "platform/async/guard.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/ids/ids.h"
#include "platform/router/route_page.h"
#include "platform/router/router.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString unifiedChatScreenTag = QStringLiteral("[UnifiedChatScreen] ");
const QString offlineNote = QStringLiteral("연결이 없어 이 폰에 있는 통합 대화만 보여요");

} // namespace

UnifiedChatScreenController::UnifiedChatScreenController(QObject *parent)
    : QObject(parent)
{
}

UnifiedChatScreenController::~UnifiedChatScreenController()
{
    // The connections are cut before the follow is released, so nothing the release sets off can
    // reach the drawer's or panel's handlers during destruction.
    disconnect(m_panelConnection);
    for (const QMetaObject::Connection &connection : std::as_const(m_drawerConnections))
        disconnect(connection);
    if (std::function<void()> release = std::exchange(m_release, {}))
        release();
}

qreal UnifiedChatScreenController::drawerWidth(qreal bodyWidth)
{
    // A body 400 wide gives 328; one 500 wide would give 410 and is held at 340.
    return std::min(bodyWidth * drawerShare, drawerMaxWidth);
}

qreal UnifiedChatScreenController::drawerWidthFor(qreal bodyWidth) const
{
    return async::guard(unifiedChatScreenTag, [&] { return drawerWidth(bodyWidth); });
}

void UnifiedChatScreenController::setDialogs(ScreenDialogs *dialogs)
{
    m_dialogs = dialogs;
}

void UnifiedChatScreenController::componentComplete()
{
    async::guard(unifiedChatScreenTag, [&] {
        // A container handed over through attach() wins; looking one up here as well would run
        // start() a second time.
        if (m_run)
            return;
        if (state::Container *run = state::containerServing(this))
            attach(*run);
    });
}

void UnifiedChatScreenController::attach(state::Container &container)
{
    m_run = &container;
    start();
}

void UnifiedChatScreenController::setChatId(const QString &chatId)
{
    async::guard(unifiedChatScreenTag, [&] {
        // The id is read once in start(), so a later value is dropped instead of being stored
        // without effect.
        if (chatId == m_chatId || m_started)
            return;
        m_chatId = chatId;
        Q_EMIT inputsChanged();
    });
}

void UnifiedChatScreenController::setFolderId(const QString &folderId)
{
    async::guard(unifiedChatScreenTag, [&] {
        if (folderId == m_folderId || m_started)
            return;
        m_folderId = folderId;
        Q_EMIT inputsChanged();
    });
}

void UnifiedChatScreenController::setPanel(ChatPanelSwitch *panel)
{
    async::guard(unifiedChatScreenTag, [&] {
        if (panel == m_panel || m_started)
            return;
        m_panel = panel;
        Q_EMIT panelChanged();
    });
}

void UnifiedChatScreenController::setPane(QQuickItem *pane)
{
    async::guard(unifiedChatScreenTag, [&] {
        // Unlike the chat and folder ids, the pane may change after the start, because
        // showActions() and openAllChats() read it at each call.
        if (pane == m_pane)
            return;
        m_pane = pane;
        Q_EMIT inputsChanged();
    });
}

router::RoutePage *UnifiedChatScreenController::route() const
{
    return m_route;
}

void UnifiedChatScreenController::setRoute(router::RoutePage *route)
{
    async::guard(unifiedChatScreenTag, [&] {
        if (route == m_route)
            return;
        m_route = route;
        Q_EMIT inputsChanged();
    });
}

void UnifiedChatScreenController::start()
{
    // Set before any signal goes out, so a binding that reacts to inputsChanged can no longer
    // change the ids while they are being read.
    m_started = true;
    if (m_readsRoute && m_route) {
        m_chatId = m_route->query().value(QStringLiteral("chat")).toString();
        m_folderId = m_route->query().value(QStringLiteral("folder")).toString();
        Q_EMIT inputsChanged();
    }
    m_chat = m_run->listen(chatProvider);
    ChatNotifier *chat = m_chat.get();
    // A new chat gets its id here, before it has any messages, so it can be followed and compared
    // with the drawer's rows like a stored one.
    m_conversationId = m_chatId.isEmpty() ? ids::newUuidV4() : m_chatId;
    m_fresh = m_chatId.isEmpty();
    m_release = chat->unified().follow(m_conversationId);
    if (!m_panel) {
        m_panel = new ChatPanelSwitch(this);
        Q_EMIT panelChanged();
    }
    // Connected after the block above, so m_panel is set whether the panel was given or made here.
    m_panelConnection = connect(
        m_panel, &ChatPanelSwitch::openChanged, this, async::guarded(unifiedChatScreenTag, [this] { panelToggled(); }));
    connect(chat, &ChatNotifier::stateChanged, this, async::guarded(unifiedChatScreenTag, [this] {
        // The gone check comes first, so the drawer update that follows already works with the id
        // of the replacement chat.
        ChatNotifier *notifier = m_chat.get();
        if (notifier && notifier->state().unifiedViewFor(m_conversationId).gone)
            moveToNewConversation();
        updateDrawer();
    }));
    Q_EMIT conversationChanged();
    // A drawer already open when the screen comes (the dashboard makes its pane anew) is never shown empty.
    if (m_panel->open())
        panelToggled();
    // The controller may be destroyed before the next turn comes, hence the QPointer instead of a
    // bare this.
    async::postToNextTurn(async::guarded(unifiedChatScreenTag, [self = QPointer(this)] {
        if (self)
            self->open();
    }));
}

void UnifiedChatScreenController::open()
{
    ChatNotifier *chat = m_chat.get();
    if (!chat)
        return;
    if (m_chatId.isEmpty())
        chat->unified().openNew(m_conversationId, initialScope());
    else
        async::spawn(chat->unified().open(m_chatId), unifiedChatScreenTag);
}

std::optional<ChatScope> UnifiedChatScreenController::initialScope() const
{
    // An empty folder id stands for the view "all". A folder that is not found leaves the name
    // empty, and the scope is then decided from the view and the known ids.
    const QString view = m_folderId.isEmpty() ? QStringLiteral("all") : m_folderId;
    QString folderName;
    // The folder list may not be loaded yet; the chat does not wait for it.
    if (FolderListNotifier *folders = m_run ? m_run->existing(folderListProvider) : nullptr) {
        for (const Folder &folder : folders->folders()) {
            if (folder.id == view)
                folderName = folder.name;
        }
    }
    const KnownFolderIds known = m_run ? m_run->read(chatFoldersProvider)->get()->knownFolderIds() : std::nullopt;
    return initialUnifiedScope(view, folderName, known);
}

void UnifiedChatScreenController::switchTo(const QString &id, bool fresh, std::function<void(ChatNotifier &)> followUp)
{
    ChatNotifier *chat = m_chat.get();
    if (!chat)
        return;
    // The next conversation is followed before the last is let go, so the notifier never closes what stays shown.
    std::function<void()> next = chat->unified().follow(id);
    // The id and the fresh flag change together before conversationChanged, so its handlers see a
    // matching pair; the old follow is released after them.
    m_conversationId = id;
    m_fresh = fresh;
    std::function<void()> previous = std::exchange(m_release, std::move(next));
    Q_EMIT conversationChanged();
    if (previous)
        previous();
    updateDrawer();
    async::postToNextTurn(
        async::guarded(unifiedChatScreenTag, [self = QPointer(this), id, followUp = std::move(followUp)] {
            // Another switch may have happened since this was posted. Going to B and at once to C
            // leaves B's follow-up with an id that no longer matches, so only C is opened.
            ChatNotifier *notifier = self ? self->m_chat.get() : nullptr;
            if (notifier && self->m_conversationId == id)
                followUp(*notifier);
        }));
}

bool UnifiedChatScreenController::isEmptyNew() const
{
    ChatNotifier *chat = m_chat.get();
    // Both conditions count: m_fresh stays true after the first message is sent, and a past chat
    // can have no messages while it is still loading.
    return m_fresh && chat && chat->state().unifiedViewFor(m_conversationId).messages.isEmpty();
}

void UnifiedChatScreenController::startNew()
{
    async::guard(unifiedChatScreenTag, [&] {
        ChatNotifier *chat = m_chat.get();
        if (!chat || isEmptyNew())
            return;
        // The scope is taken while m_conversationId still names the chat being left; switchTo()
        // replaces that id.
        const std::optional<ChatScope> scope = chat->unified().sendScope(m_conversationId);
        const QString id = ids::newUuidV4();
        switchTo(id, true, [id, scope](ChatNotifier &notifier) { notifier.unified().openNew(id, scope); });
    });
}

void UnifiedChatScreenController::moveToNewConversation()
{
    ChatNotifier *chat = m_chat.get();
    if (!chat || m_moving)
        return;
    // Until switchTo() sets the new id, m_conversationId still names the gone chat, so a state
    // change emitted in between would otherwise start a second move.
    m_moving = true;
    const QString gone = m_conversationId;
    const std::optional<ChatScope> scope = chat->unified().sendScope(gone);
    const QString id = ids::newUuidV4();
    // The draft is carried over before the switch, since the switch releases the follow on the
    // gone conversation.
    chat->unified().carryDraft(gone, id);
    switchTo(id, true, [id, scope](ChatNotifier &notifier) { notifier.unified().openNew(id, scope); });
    m_moving = false;
}

void UnifiedChatScreenController::openPast(const QString &conversationId)
{
    async::guard(unifiedChatScreenTag, [&] {
        if (conversationId.isEmpty() || conversationId == m_conversationId)
            return;
        // Passed as not fresh, so the chat is not taken for an empty new one before its messages
        // arrive.
        switchTo(conversationId, false, [conversationId](ChatNotifier &notifier) {
            async::spawn(notifier.unified().open(conversationId), unifiedChatScreenTag);
        });
    });
}

void UnifiedChatScreenController::closePanel()
{
    async::guard(unifiedChatScreenTag, [&] {
        if (m_panel)
            m_panel->setOpen(false);
    });
}

void UnifiedChatScreenController::retry()
{
    async::guard(unifiedChatScreenTag, [&] {
        if (m_run)
            m_run->invalidate(unifiedChatsProvider);
    });
}

void UnifiedChatScreenController::panelToggled()
{
    if (!m_run || !m_panel || !m_panel->open())
        return;
    // Every opening lists the server's unified chats anew.
    m_run->invalidate(unifiedChatsProvider);
    if (!m_panelShown) {
        // Set before listenDrawer(), whose closing updateDrawer() would otherwise return at once
        // and leave the list unfilled. The signal below is still needed, as updateDrawer() stays
        // silent when body, marker and note are unchanged.
        m_panelShown = true;
        listenDrawer();
        Q_EMIT drawerChanged();
    }
}

void UnifiedChatScreenController::listenDrawer()
{
    const auto again = async::guarded(unifiedChatScreenTag, [this] { connectDrawer(); });
    m_lines = m_run->listen(unifiedChatLinesProvider, again);
    m_offline = m_run->listen(unifiedChatsOfflineProvider, again);
    connectDrawer();
}

void UnifiedChatScreenController::connectDrawer()
{
    // This runs again through the callback given to listen(). Without dropping the old
    // connections, one change could call updateDrawer() several times.
    for (const QMetaObject::Connection &connection : std::as_const(m_drawerConnections))
        disconnect(connection);
    m_drawerConnections.clear();
    const auto follow = async::guarded(unifiedChatScreenTag, [this] { updateDrawer(); });
    if (UnifiedChatLinesNotifier *lines = m_lines.get())
        m_drawerConnections.append(connect(lines, &LoadState::changed, this, follow));
    if (UnifiedChatsOfflineNotifier *offline = m_offline.get())
        m_drawerConnections.append(connect(offline, &UnifiedChatsOfflineNotifier::changed, this, follow));
    updateDrawer();
}

void UnifiedChatScreenController::updateDrawer()
{
    if (!m_panelShown)
        return;
    UnifiedChatLinesNotifier *lines = m_lines.get();
    const ChatPanelBody before = m_list.body();
    m_list.update(lines, lines ? lines->lines() : QList<ChatConversation>(), m_conversationId, false);
    const bool newChat = isEmptyNew();
    UnifiedChatsOfflineNotifier *offline = m_offline.get();
    const QString note = offline && offline->offline() ? offlineNote : QString();
    // The list model has been updated above in any case; the signal covers the body, marker and
    // note. Sending the first message of a new chat, for example, turns the marker from true to
    // false and emits even if the body stays the same.
    if (before == m_list.body() && newChat == m_newChatCurrent && note == m_note)
        return;
    m_newChatCurrent = newChat;
    m_note = note;
    Q_EMIT drawerChanged();
}

void UnifiedChatScreenController::showActions(const QString &conversationId)
{
    async::guard(unifiedChatScreenTag, [&] {
        // The id is looked up in the drawer's own list, so one that is no longer there opens no
        // menu.
        if (const std::optional<ChatConversation> conversation = m_list.model().find(conversationId))
            startChatActions(m_run, screenDialogsFor(m_dialogs, m_pane, this), *conversation);
    });
}

void UnifiedChatScreenController::openAllChats()
{
    async::guard(unifiedChatScreenTag, [&] {
        // The namespace is spelled out because this method's name hides the free function.
        if (router::Router *router = m_route ? m_route->router() : nullptr; router && m_run)
            tavoni::openAllChats(*m_run, *router, windowWidthOf(m_pane));
    });
}

} // namespace tavoni
