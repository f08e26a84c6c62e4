/*
 * Keeps the conversations that screens follow open and turns their rows into views in the
 * notifier's state. The first follow opens a conversation and starts its watch; rows that arrive
 * are published as a view, and a sync with the service adds whether the server could be reached.
 * Sends and resends go through the service, and their results lead to notices, view flags or text
 * put back as a draft. The build can end during a wait or before a posted turn, so such steps
 * capture its state or a cycle token first and check it before they go on.
 */
#include "app/providers/chat/unified_chat_ops.h"

#include "app/core/logged_step.h"
#include "app/models/chat/chat_keys.h"
#include "app/models/chat/chat_unresolved.h"
#include "app/providers/chat/chat_bubbles.h"
#include "app/providers/chat/chat_folders.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_send_texts.h"
#include "app/providers/chat/unified_chat_scope.h"
#include "app/services/chat/chat_service.h"
#include "platform/async/next_turn.h"
#include "platform/async/spawn.h"
#include "platform/ids/ids.h"
#include "platform/log/log.h"

#include <QPointer>

namespace tavoni {

namespace {

const QString unifiedKey = QString(kUnifiedChatKey);

} // namespace

UnifiedChatOps::UnifiedChatOps(ChatNotifier &notifier, ChatFolders &folders)
    : m_n(notifier)
    , m_folders(folders)
{
}

// Null when the conversation is not open. Callers that wait also compare the pointer: a
// conversation closed and opened again is a new object.
std::shared_ptr<UnifiedConv> UnifiedChatOps::conv(const QString &conversationId) const
{
    const auto it = m_n.m_st->unifiedConvs.find(conversationId);
    return it == m_n.m_st->unifiedConvs.end() ? nullptr : it->second;
}

// Only the first follower opens the conversation; later ones raise the count. With two screens the
// count is 2, and when one ends it drops to 1 and the conversation stays open.
std::function<void()> UnifiedChatOps::follow(const QString &conversationId)
{
    const int count = m_followers.value(conversationId);
    m_followers.insert(conversationId, count + 1);
    if (count == 0) {
        m_followOrder.append(conversationId);
        openConv(conversationId);
    }
    // Shared by all copies of the returned function, so ending the same following twice lowers the
    // count once.
    auto ended = std::make_shared<bool>(false);
    return [this, self = QPointer<ChatNotifier>(&m_n), conversationId, ended] {
        if (*ended || !self)
            return;
        *ended = true;
        const int left = m_followers.value(conversationId);
        if (left > 1) {
            m_followers.insert(conversationId, left - 1);
            return;
        }
        m_followers.remove(conversationId);
        m_followOrder.removeAll(conversationId);
        // A screen rebuilt in the same turn follows again at once and keeps what it showed.
        async::postToNextTurn([this, self, st = m_n.m_st, conversationId] {
            // The count is read again here because a follow in the meantime has raised it. The
            // check on the build keeps a late close from reaching conversations of a newer one.
            if (self && self->isCurrent(st) && self->m_isOpen && m_followers.value(conversationId) < 1)
                closeConv(conversationId);
        });
    };
}

void UnifiedChatOps::openConv(const QString &conversationId)
{
    // The follower is already counted at this point, so reopenFollowed can open the conversation
    // later.
    if (!m_n.m_isOpen)
        return;
    auto &convs = m_n.m_st->unifiedConvs;
    if (!convs.contains(conversationId))
        convs.emplace(conversationId, std::make_shared<UnifiedConv>());
    // A conversation that still has its watch keeps it, along with the rows it holds.
    if (!convs.at(conversationId)->sub)
        subscribe(conversationId);
}

void UnifiedChatOps::subscribe(const QString &conversationId)
{
    const std::shared_ptr<UnifiedConv> open = conv(conversationId);
    if (!open)
        return;
    open->close();
    // Rows from an earlier watch on the same object carry a lower generation and are dropped. The
    // pointer comparison in the callback covers the other case, a conversation closed and reopened
    // as a new object.
    const int generation = ++open->generation;
    const auto st = m_n.m_st;
    open->sub = m_n.m_svc->watch(conversationId,
        [this, self = QPointer<ChatNotifier>(&m_n), st, open, generation, conversationId](
            const QList<ChatMessage> &rows) {
            if (!self || !self->isCurrent(st) || conv(conversationId) != open || open->generation != generation)
                return;
            open->rows = rows;
            publish(conversationId);
        });
}

void UnifiedChatOps::publish(const QString &conversationId)
{
    const std::shared_ptr<UnifiedConv> open = conv(conversationId);
    if (!m_n.m_isOpen || !open)
        return;
    const QList<ChatMessage> &rows = open->rows;
    // One unresolved row is enough to show streaming. An unreachable server counts as a load error
    // only while there are no rows, so stored history stays visible offline.
    setView(conversationId,
        { .messages = chatBubbles(rows, m_n.m_st->notices, true),
            .isStreaming
            = std::any_of(rows.cbegin(), rows.cend(), [](const ChatMessage &r) { return isUnresolved(r); }),
            .historyLoadError = open->unreachable && rows.isEmpty(),
            .nextQuestions = suggestionsAtTheEnd(rows) });
}

void UnifiedChatOps::setView(const QString &conversationId, const UnifiedChatViewChange &change)
{
    // Changes for a conversation that is not open are dropped; otherwise a late result would put
    // back a view that closeConv has removed.
    if (!conv(conversationId))
        return;
    auto views = m_n.m_state.unifiedViews;
    views.insert(conversationId, views.value(conversationId).copyWith(change));
    m_n.update(m_n.m_state.copyWith({ .unifiedViews = std::move(views) }));
}

// A new chat that is not open counts as empty, since there are no rows to look at.
bool UnifiedChatOps::isEmptyNew(const QString &conversationId) const
{
    const std::shared_ptr<UnifiedConv> open = conv(conversationId);
    return m_n.m_state.newChats.contains(conversationId) && (!open || open->rows.isEmpty());
}

QCoro::Task<void> UnifiedChatOps::sync(QString conversationId)
{
    const std::shared_ptr<UnifiedConv> open = conv(conversationId);
    if (!open || isEmptyNew(conversationId))
        co_return;
    const auto st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    QCoro::Task<ChatSyncResult> syncing = svc->sync(unifiedKey, conversationId);
    const ChatSyncResult result = co_await std::move(syncing);
    // The result belongs to the object that was open when the pull began, so it is dropped if that
    // one was closed or replaced during the wait.
    if (!m_n.isCurrent(st) || conv(conversationId) != open)
        co_return;
    open->unreachable = result == ChatSyncResult::unreachable;
    // Published even when no rows came in, because the reachability flag alone can change the
    // view.
    publish(conversationId);
}

QCoro::Task<void> UnifiedChatOps::reload(QString conversationId)
{
    QCoro::Task<void> syncing = sync(conversationId);
    co_await std::move(syncing);
}

void UnifiedChatOps::closeConv(const QString &conversationId)
{
    // Decided before anything is erased: without the open object isEmptyNew sees no rows, so a new
    // chat with messages would pass as empty, and the gone flag is lost with the view.
    const bool park = isEmptyNew(conversationId) && !m_n.m_state.unifiedViewFor(conversationId).gone;
    if (const std::shared_ptr<UnifiedConv> open = conv(conversationId)) {
        open->close();
        m_n.m_st->unifiedConvs.erase(conversationId);
    }
    ChatStateChange change;
    // Drafts live in the build's state, not in the published one, so the epoch is raised to make
    // the move show up there. It rises only when text really moved.
    if (park && m_n.m_st->drafts.parkFrom(conversationId, parkingDraftKey))
        change.draftEpoch = m_n.m_state.draftEpoch + 1;
    if (m_n.m_state.unifiedViews.contains(conversationId)) {
        auto views = m_n.m_state.unifiedViews;
        views.remove(conversationId);
        change.unifiedViews = std::move(views);
    }
    // The draft and view changes go out in one update, and there is none if neither happened.
    if (change.draftEpoch || change.unifiedViews)
        m_n.update(m_n.m_state.copyWith(change));
}

void UnifiedChatOps::markGone(const QString &conversationId)
{
    setView(conversationId, { .gone = true });
}

void UnifiedChatOps::reopenFollowed(const std::shared_ptr<ChatCycleState> &st)
{
    for (const QString &conversationId : std::as_const(m_followOrder)) {
        async::postToNextTurn([this, self = QPointer<ChatNotifier>(&m_n), st, conversationId] {
            // The last follower may have left before this turn came, in which case the
            // conversation stays closed.
            if (!self || !self->isCurrent(st) || m_followers.value(conversationId) == 0)
                return;
            openConv(conversationId);
            async::spawn(sync(conversationId), QStringLiteral("[Chat] "));
        });
    }
}

QCoro::Task<void> UnifiedChatOps::syncFollowed(std::shared_ptr<ChatCycleState> st)
{
    // Works on a copy, since screens can follow or leave during the waits and change the member
    // list. One that was closed meanwhile is skipped by sync.
    const QStringList followed = m_followOrder;
    for (const QString &conversationId : followed) {
        if (!m_n.isCurrent(st))
            co_return;
        QCoro::Task<void> syncing = sync(conversationId);
        co_await std::move(syncing);
    }
}

QCoro::Task<void> UnifiedChatOps::open(QString conversationId)
{
    if (!m_n.m_isOpen)
        co_return;
    const CycleToken token = m_n.m_cycle.token();
    m_n.m_st->hiddenIds.remove(conversationId);
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    QCoro::Task<void> reviving = svc->reviveFromList(unifiedKey, conversationId);
    co_await std::move(reviving);
    if (m_n.m_cycle.isStale(token))
        co_return;
    QCoro::Task<void> syncing = sync(conversationId);
    co_await std::move(syncing);
}

// The conversation must already be followed, because one that is not open is ignored. Parked text
// moves into it, and the new-chat mark, the scope and the draft epoch go out in a single update.
void UnifiedChatOps::openNew(const QString &conversationId, const std::optional<ChatScope> &scope)
{
    if (!m_n.m_isOpen || !conv(conversationId))
        return;
    const bool moved = m_n.m_st->drafts.move(parkingDraftKey, conversationId);
    auto newChats = m_n.m_state.newChats;
    newChats.insert(conversationId);
    ChatStateChange change { .newChats = std::move(newChats) };
    if (moved)
        change.draftEpoch = m_n.m_state.draftEpoch + 1;
    auto views = m_n.m_state.unifiedViews;
    views.insert(conversationId, views.value(conversationId).copyWith({ .chosenScope = scope }));
    change.unifiedViews = std::move(views);
    m_n.update(m_n.m_state.copyWith(change));
}

void UnifiedChatOps::carryDraft(const QString &from, const QString &to)
{
    if (m_n.m_isOpen && m_n.m_st->drafts.move(from, to))
        m_n.update(m_n.m_state.copyWith({ .draftEpoch = m_n.m_state.draftEpoch + 1 }));
}

void UnifiedChatOps::setScope(const QString &conversationId, const ChatScope &scope)
{
    if (m_n.m_isOpen)
        setView(conversationId, { .chosenScope = scope });
}

// The scope chosen in the view comes first, then that of the last question. The result is still
// checked against the known folders, and an empty one makes canSend false.
std::optional<ChatScope> UnifiedChatOps::sendScope(const QString &conversationId) const
{
    std::optional<ChatScope> scope = m_n.m_state.unifiedViewFor(conversationId).chosenScope;
    if (!scope) {
        if (const std::shared_ptr<UnifiedConv> open = conv(conversationId))
            scope = lastQuestionScope(open->rows);
    }
    return sendableScope(scope, m_folders.knownFolderIds());
}

bool UnifiedChatOps::canSendNow(const QString &conversationId) const
{
    return m_n.m_isOpen && !m_n.m_svc->isBusy(conversationId);
}

bool UnifiedChatOps::canSend(const QString &conversationId) const
{
    return canSendNow(conversationId) && sendScope(conversationId).has_value();
}

std::optional<ChatMessage> UnifiedChatOps::questionOf(const QString &conversationId, const QString &clientId) const
{
    const std::shared_ptr<UnifiedConv> open = conv(conversationId);
    if (!open)
        return std::nullopt;
    for (const ChatMessage &row : open->rows) {
        if (row.isQuestion() && row.clientId == clientId)
            return row;
    }
    return std::nullopt;
}

// Checks the scope stored with the question, not the one now chosen in the view, so choosing
// another scope later does not affect it.
bool UnifiedChatOps::canResend(const QString &conversationId, const QString &clientId) const
{
    if (!canSendNow(conversationId))
        return false;
    const std::optional<ChatMessage> question = questionOf(conversationId, clientId);
    return question && sendableScope(question->scope, m_folders.knownFolderIds()).has_value();
}

void UnifiedChatOps::clearBeforeSend(const QString &conversationId)
{
    setView(conversationId, { .aiConsentRequired = false, .nextQuestions = QStringList() });
}

QCoro::Task<void> UnifiedChatOps::send(QString conversationId, QString text)
{
    if (!canSend(conversationId))
        co_return;
    const std::optional<ChatScope> scope = sendScope(conversationId);
    const auto st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    clearBeforeSend(conversationId);
    // Made here rather than by the service, so that afterSend can attach a notice to this same
    // question.
    const QString clientId = ids::newUuidV4();
    // Read before the wait, so the service gets the chat's standing at the moment of sending.
    const bool newChat = m_n.m_state.newChats.contains(conversationId);
    // Stays empty only if sending threw; the text is then parked as the conversation's draft once
    // the build is known to be current.
    std::optional<ChatSendResult> result;
    try {
        QCoro::Task<ChatSendResult> sending = svc->send(clientId, text, conversationId, newChat, unifiedKey, scope);
        result = co_await std::move(sending);
    } catch (...) {
        // The question already left the field: it goes back to the conversation's input rather than nowhere.
        log::write(QStringLiteral("[Chat] 질문 보내기 실패 — 입력란에 되돌림: ") + currentFailureText());
    }
    if (!m_n.isCurrent(st))
        co_return;
    if (!result) {
        m_n.parkText(conversationId, text);
        co_return;
    }
    afterSend(conversationId, clientId, *result);
}

QCoro::Task<bool> UnifiedChatOps::resend(QString conversationId, QString clientId)
{
    if (!canResend(conversationId, clientId))
        co_return false;
    const auto st = m_n.m_st;
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    clearBeforeSend(conversationId);
    // Removes the notice of the earlier attempt, which leaves the view at the next publish.
    st->notices.remove(clientId);
    QCoro::Task<ChatSendResult> sending = svc->resend(clientId, conversationId, unifiedKey);
    const ChatSendResult result = co_await std::move(sending);
    if (!m_n.isCurrent(st))
        co_return false;
    afterSend(conversationId, clientId, result);
    co_return !std::holds_alternative<ChatSendDropped>(result);
}

// A dropped send matches no branch and only refreshes the list of all chats.
void UnifiedChatOps::afterSend(const QString &conversationId, const QString &clientId, const ChatSendResult &result)
{
    m_n.refreshAllChats();
    if (std::holds_alternative<ChatSendBusyConversation>(result)) {
        // The notice must be stored before publish, which builds the bubbles from the notices.
        m_n.m_st->notices.insert(clientId, ChatNotifier::busyNotice);
        publish(conversationId);
    } else if (const auto *superseded = std::get_if<ChatSendSuperseded>(&result)) {
        m_n.parkText(conversationId, superseded->content);
    } else if (const auto *gone = std::get_if<ChatSendConversationGone>(&result)) {
        // The conversation can no longer take its text back, so the text waits under the shared
        // key until an empty new chat claims it, at once if one is followed.
        m_n.parkText(parkingDraftKey, gone->content);
        claimParkedDraft();
    } else if (const auto *notSent = std::get_if<ChatSendNotSent>(&result)) {
        if (!notSent->error)
            return;
        if (const std::optional<QString> notice = chatNotSentNotice(*notSent->error)) {
            m_n.m_st->notices.insert(clientId, *notice);
            publish(conversationId);
        }
        const auto *rejected = std::get_if<ChatErrRejected>(&*notSent->error);
        if (rejected && rejected->needsConsent)
            setView(conversationId, { .aiConsentRequired = true });
        if (std::holds_alternative<ChatErrFolderGone>(*notSent->error)) {
            // The folder comes from the question's own scope, as the view may have moved to
            // another one since.
            const std::optional<ChatMessage> question = questionOf(conversationId, clientId);
            m_folders.dropGoneFolder(question && question->scope ? question->scope->folderId : std::nullopt);
        }
    } else if (const auto *finished = std::get_if<ChatSendFinished>(&result)) {
        // An empty list is not written, so suggestions that publish took from the rows remain.
        if (!finished->nextQuestions.isEmpty())
            setView(conversationId, { .nextQuestions = finished->nextQuestions });
    }
}

// Gives the parked text to an open, empty new chat that has no draft of its own, so typed text is
// not replaced. The loop runs to the end and the last match wins: with A, B and C followed in that
// order and only A and B fitting, B gets it. With no match the text stays parked.
void UnifiedChatOps::claimParkedDraft()
{
    std::optional<QString> taker;
    for (const QString &conversationId : std::as_const(m_followOrder)) {
        const std::shared_ptr<UnifiedConv> open = conv(conversationId);
        if (open && m_n.m_state.newChats.contains(conversationId) && open->rows.isEmpty()
            && m_n.m_st->drafts.textFor(conversationId).isEmpty() && !m_n.m_state.unifiedViewFor(conversationId).gone)
            taker = conversationId;
    }
    if (taker && m_n.m_st->drafts.move(parkingDraftKey, *taker))
        m_n.update(m_n.m_state.copyWith({ .draftEpoch = m_n.m_state.draftEpoch + 1 }));
}

QCoro::Task<void> UnifiedChatOps::confirmExist(QStringList conversationIds)
{
    const CycleToken token = m_n.m_cycle.token();
    const std::shared_ptr<ChatService> svc = m_n.m_svc;
    for (const QString &conversationId : conversationIds) {
        // Checked before each id, so a stale cycle ends the run after the call under way.
        if (m_n.m_cycle.isStale(token))
            co_return;
        QCoro::Task<void> confirming = svc->confirmExists(conversationId);
        co_await std::move(confirming);
    }
}

} // namespace tavoni
