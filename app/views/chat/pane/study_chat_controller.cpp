/*
 * Turns chat state into what the chat pane shows, for one lecture or one unified conversation. New
 * ids and completion lead into inputsReplaced(), which settles the follow, the draft and the
 * suggested questions and ends in refresh(). refresh() reads the notifier's state afresh, fills
 * the bubble rows and a Shown value, and signals QML when that value differs from the last one.
 * Until componentComplete() has found the container, both return at once, so inputs set earlier
 * take effect there. Scrolling and rereading drafts after a route change wait for a frame through
 * afterNextFrame().
 */
#include "app/views/chat/pane/study_chat_controller.h"

#include "app/models/chat/chat_keys.h"
#include "app/models/lecture_kind_labels.h"
#include "app/providers/chat/chat_notifier.h"
#include "app/providers/chat/chat_providers.h"
#include "app/providers/chat/suggested_questions.h"
#include "app/providers/chat/unified_chat_ops.h"
#include "app/providers/chat/unified_chat_rules.h"
#include "app/providers/filtered_lectures_provider.h"
#include "app/providers/folder_list_provider.h"
#include "app/services/library/folder.h"
#include "app/theme/app_motion.h"
#include "app/views/chat/pane/chat_pane_bubbles.h"
#include "app/widgets/frame_scheduler.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/router/route_page.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QTimer>

namespace tavoni {

namespace {
const QString studyChatControllerTag = QStringLiteral("[StudyChat] ");
}

StudyChatController::StudyChatController(QObject *parent)
    : QObject(parent)
    , m_drafts([this](const QString &text) { Q_EMIT writeField(text); })
{
}

StudyChatController::~StudyChatController()
{
    // Destroying a std::function does not call it, so the follow held in m_release has to be ended
    // here.
    stopFollowing();
}

void StudyChatController::setLectureId(const QString &lectureId)
{
    async::guard(studyChatControllerTag, [&] {
        if (lectureId == m_lectureId)
            return;
        // The old id is kept for inputsReplaced(), which compares it with the new one to decide
        // whether to follow and load again.
        const QString old = m_lectureId;
        m_lectureId = lectureId;
        inputsReplaced(old);
        Q_EMIT inputsChanged();
    });
}

void StudyChatController::setUnifiedId(const QString &unifiedId)
{
    async::guard(studyChatControllerTag, [&] {
        if (unifiedId == m_unifiedId)
            return;
        m_unifiedId = unifiedId;
        // Passing the current lecture as the old one marks it as unchanged, so only the mode and
        // m_release decide about following.
        inputsReplaced(m_lectureId);
        Q_EMIT inputsChanged();
    });
}

void StudyChatController::setIsBook(bool isBook)
{
    async::guard(studyChatControllerTag, [&] {
        if (isBook == m_isBook)
            return;
        m_isBook = isBook;
        refresh();
        Q_EMIT inputsChanged();
    });
}

void StudyChatController::setRoute(router::RoutePage *route)
{
    async::guard(studyChatControllerTag, [&] {
        if (route == m_route)
            return;
        // Without this, a route set earlier would still change the covered state of a pane that
        // has moved to another route.
        disconnect(m_coveredConnection);
        m_route = route;
        // A pane without a route counts as uncovered, so its typed text is kept.
        m_drafts.setUncovered(!route || !route->isCovered());
        if (route) {
            m_coveredConnection = connect(
                route, &router::RoutePage::coveredChanged, this, async::guarded(studyChatControllerTag, [this] {
                    m_drafts.setUncovered(m_route && !m_route->isCovered());
                    // follow() returns at once while the pane is covered, so this rereads the
                    // draft only if the pane is uncovered when the frame comes.
                    afterNextFrame([this] { m_drafts.follow(true); });
                }));
        }
        afterNextFrame([this] { m_drafts.follow(true); });
        Q_EMIT routeChanged();
    });
}

router::Router *StudyChatController::router() const
{
    return m_route ? m_route->router() : nullptr;
}

void StudyChatController::setPane(QQuickItem *pane)
{
    async::guard(studyChatControllerTag, [&] {
        if (pane == m_pane)
            return;
        m_pane = pane;
        Q_EMIT paneChanged();
    });
}

QString StudyChatController::dropScope() const
{
    return unified() ? chatHistoryDropScope(QString(kUnifiedChatKey), m_unifiedId)
                     : chatHistoryDropScope(m_lectureId, QString());
}

QString StudyChatController::listIdentity() const
{
    // The counter makes a new thread in the same chat a new identity: lecture "a" goes from "a#0"
    // to "a#1".
    return m_identityId + u'#' + QString::number(m_generation);
}

void StudyChatController::componentComplete()
{
    async::guard(studyChatControllerTag, [&] {
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_run = run;
        m_chat = run->listen(chatProvider);
        ChatNotifier *notifier = m_chat.get();
        // The drafts need the notifier before inputsReplaced() runs, because show() reads the
        // draft through it.
        m_drafts.setNotifier(notifier);
        connect(notifier, &ChatNotifier::stateChanged, this, async::guarded(studyChatControllerTag, [this] {
            refresh();
            if (ChatNotifier *chat = m_chat.get())
                m_drafts.stateChanged(chat->state());
        }));
        // An empty old id makes a lecture set before completion count as new, so it is followed
        // and its history load is queued.
        inputsReplaced(QString());
        afterNextFrame([this] { m_drafts.follow(true); });
    });
}

void StudyChatController::inputsReplaced(const QString &oldLecture)
{
    if (!m_run)
        return;
    // A lecture already followed is left alone when nothing about it changed. The test of
    // m_release covers the return from unified mode, where the lecture id is the same but its
    // follow was let go.
    if (unified() || oldLecture != m_lectureId || !m_release) {
        if (unified())
            stopFollowing();
        else
            startFollowing();
    }
    m_drafts.show(id(), unified());

    // Only a lecture that is not a book listens for suggested questions. Otherwise the listener
    // stays empty and refresh() offers the fixed prompts or none.
    m_suggested = {};
    if (!unified() && !m_isBook && !m_lectureId.isEmpty()) {
        m_suggested = m_run->listen(suggestedQuestionsProvider, m_lectureId,
            async::guarded(studyChatControllerTag, [this] { connectSuggested(); }));
    }
    connectSuggested();
    if (!unified() && oldLecture != m_lectureId)
        loadLater();
}

void StudyChatController::connectSuggested()
{
    // This method runs again on every change of inputs, so the earlier connection goes first; two
    // live ones would refresh twice per change.
    disconnect(m_suggestedConnection);
    if (SuggestedQuestionsNotifier *suggested = m_suggested.get()) {
        m_suggestedConnection = connect(
            suggested, &LoadState::changed, this, async::guarded(studyChatControllerTag, [this] { refresh(); }));
    }
    // Runs even without a suggestions notifier, since inputsReplaced() relies on this call to
    // bring the view up to date.
    refresh();
}

void StudyChatController::startFollowing()
{
    ChatNotifier *notifier = m_chat.get();
    if (!notifier || m_lectureId.isEmpty()) {
        stopFollowing();
        return;
    }
    // The new lecture is followed before the old one is let go, so a lecture shown again stays subscribed.
    std::function<void()> next = notifier->follow(m_lectureId);
    stopFollowing();
    m_release = std::move(next);
}

void StudyChatController::stopFollowing()
{
    // m_release is emptied before the call, so a repeated or nested stop finds nothing and the
    // release runs once.
    if (std::function<void()> release = std::exchange(m_release, {}))
        release();
}

void StudyChatController::loadLater()
{
    // The load starts from the event loop, after the current change of inputs is done. If the id
    // goes from "a" to "b" before then, the load queued for "a" sees a different m_lectureId and
    // does nothing, and only "b" loads. The timer is dropped if the controller is destroyed first.
    QTimer::singleShot(0, this, async::guarded(studyChatControllerTag, [this, lecture = m_lectureId] {
        ChatNotifier *notifier = m_chat.get();
        if (notifier && lecture == m_lectureId && !unified() && !lecture.isEmpty())
            async::spawn(notifier->loadMessages(lecture), studyChatControllerTag);
    }));
}

void StudyChatController::listenUnified()
{
    // Scope labels name folders by their current names.
    if (unified() && !m_folders.get()) {
        // Taken once and then kept: the get() test above stops later refreshes from connecting a
        // second time.
        m_folders = m_run->listen(folderListProvider);
        connect(m_folders.get(), &FolderListNotifier::stateChanged, this,
            async::guarded(studyChatControllerTag, [this] { refresh(); }));
    }
    const std::optional<ChatScope> scope = unified() ? sendScope() : std::nullopt;
    // Three cases share this value: nullopt means no scope and no count, an empty string counts
    // all lectures, and any other text is the folder to count. A folder scope without an id
    // therefore also counts all lectures.
    std::optional<QString> countFolder;
    if (scope)
        countFolder = scope->kind == ChatScope::Kind::all ? QString() : scope->folderId.value_or(QString());
    // refresh() comes here on every chat state change, so an unchanged folder must keep its
    // listener instead of starting a new one.
    if (countFolder == m_countFolder)
        return;
    m_countFolder = countFolder;
    disconnect(m_countConnection);
    m_count = {};
    if (!countFolder)
        return;
    m_count = countFolder->isEmpty() ? m_run->listen(allLectureCountProvider)
                                     : m_run->listen(folderLectureCountProvider, *countFolder);
    m_countConnection = connect(m_count.get(), &LectureCountNotifier::countChanged, this,
        async::guarded(studyChatControllerTag, [this] { refresh(); }));
}

void StudyChatController::refresh()
{
    ChatNotifier *notifier = m_chat.get();
    if (!notifier || !m_run)
        return;
    const ChatState &state = notifier->state();
    const QString chat = id();

    ChatPaneSnapshot snapshot;
    snapshot.unified = unified();
    bool historyError = false;
    Shown next;
    if (unified()) {
        // Called before the texts are built, so that the welcome text and the scope label can use
        // the folder names and the lecture count.
        listenUnified();
        const UnifiedChatView view = state.unifiedViewFor(chat);
        snapshot.rows = view.messages;
        snapshot.streaming = view.isStreaming;
        snapshot.nextQuestions = view.nextQuestions;
        snapshot.nextEnabled = notifier->unified().canSend(chat);
        snapshot.canResend
            = [notifier, chat](const QString &clientId) { return notifier->unified().canResend(chat, clientId); };
        if (FolderListNotifier *folders = m_folders.get()) {
            for (const Folder &folder : folders->folders())
                snapshot.folderNames.insert(folder.id, folder.name);
        }
        historyError = view.historyLoadError;
        next.aiConsentRequired = view.aiConsentRequired;
        next.sendEnabled = snapshot.nextEnabled;
        const std::optional<ChatScope> scope = sendScope();
        const std::optional<QString> label
            = scope ? std::optional(unifiedScopeLabel(*scope, snapshot.folderNames)) : std::nullopt;
        next.welcomeMessage = unifiedWelcome(scope, label);
        next.hint = label ? *label + QStringLiteral("에 질문하기") : QStringLiteral("먼저 찾을 범위를 골라 주세요");
        next.scopeText = label.value_or(QStringLiteral("범위를 골라 주세요"));
    } else {
        snapshot.rows = state.messagesFor(chat);
        snapshot.streaming = state.isStreamingFor(chat);
        snapshot.nextQuestions = state.nextQuestionsFor(chat);
        snapshot.nextEnabled = !snapshot.streaming;
        // In a lecture the answer is the same for every message, so it is read once; unified mode
        // asks for each client id.
        const bool canSend = notifier->canSend(chat);
        snapshot.canResend = [canSend](const QString &) { return canSend; };
        historyError = state.hasHistoryLoadError(chat);
        next.aiConsentRequired = state.needsAiConsent(chat);
        next.sendEnabled = !snapshot.streaming;
        const LectureKindLabels labels(m_isBook);
        next.welcomeMessage = labels.chatIntro();
        next.hint = labels.chatInputHint();
        if (m_isBook)
            next.suggestions = fixedChatPrompts();
        else if (SuggestedQuestionsNotifier *suggested = m_suggested.get())
            next.suggestions = suggested->questions();
    }
    next.streaming = snapshot.streaming;
    // Rows win over a failed load: with three messages and a history error the list still shows,
    // and the error view appears only when there are no rows.
    next.body = !snapshot.rows.isEmpty() ? ChatPaneBody::list
        : historyError                   ? ChatPaneBody::historyError
                                         : ChatPaneBody::welcome;

    // The rows go in before viewChanged(), so a pane that switches to the list finds them already
    // there.
    m_bubbles.apply(chatPaneBubbles(snapshot));
    // Rows are not part of Shown, so a change that touches only messages updates the model without
    // making QML read every property again.
    if (!(next == m_shown)) {
        m_shown = std::move(next);
        Q_EMIT viewChanged();
    }
    updateIdentity();
}

QString StudyChatController::unifiedWelcome(
    const std::optional<ChatScope> &scope, const std::optional<QString> &label) const
{
    if (!scope)
        return QStringLiteral("아래 범위 단추에서 찾을 범위를 골라 주세요");
    // The count reads as 0 while no count listener is held.
    const int count = m_count.get() ? m_count->count() : 0;
    if (scope->kind == ChatScope::Kind::all)
        return QStringLiteral("내 강의 %1개 전체의 노트에서 찾아 답해요").arg(count);
    return QStringLiteral("%1 폴더 강의 %2개의 노트에서 찾아 답해요").arg(label.value_or(QString())).arg(count);
}

void StudyChatController::updateIdentity()
{
    const QString before = listIdentity();
    if (m_identityId != id()) {
        m_identityId = id();
        // Forgetting the last conversation keeps the first one of the new chat from being counted
        // as a thread change.
        m_identityConversation.reset();
    }
    if (!unified()) {
        if (ChatNotifier *notifier = m_chat.get()) {
            const std::optional<QString> conversation = notifier->state().threadFor(m_lectureId).conversationId;
            // The first conversation seen is only recorded. With "c1" recorded, a state without a
            // conversation changes nothing, and a later "c2" raises the generation by one, even if
            // the empty state came between them.
            if (conversation && m_identityConversation && *conversation != *m_identityConversation)
                ++m_generation;
            if (conversation)
                m_identityConversation = conversation;
        }
    }
    if (listIdentity() != before)
        Q_EMIT listIdentityChanged();
}

std::optional<ChatScope> StudyChatController::sendScope() const
{
    ChatNotifier *notifier = m_chat.get();
    return notifier && unified() ? notifier->unified().sendScope(m_unifiedId) : std::nullopt;
}

bool StudyChatController::canSendNow() const
{
    ChatNotifier *notifier = m_chat.get();
    if (!notifier || id().isEmpty())
        return false;
    return unified() ? notifier->unified().canSend(m_unifiedId) : notifier->canSend(m_lectureId);
}

void StudyChatController::afterNextFrame(std::function<void()> action)
{
    // The action is dropped, not queued, when there is no container or pane yet. A route set
    // before completion loses its reread this way, and componentComplete() asks for it again.
    if (!m_run || !m_pane)
        return;
    FrameScheduler *frames = m_run->read(frameSchedulerProvider)->get();
    if (!frames)
        return;
    frames->afterNextFrame(m_pane,
        async::guarded(
            studyChatControllerTag, [self = QPointer<StudyChatController>(this), action = std::move(action)] {
                if (self)
                    action();
            }));
}

void StudyChatController::requestScrollToLatest()
{
    afterNextFrame([this] {
        // Reduced motion is read when the frame comes, not when the scroll is asked for; without a
        // motion object the scroll is animated.
        AppMotion *motion = m_run ? m_run->read(appMotionProvider) : nullptr;
        Q_EMIT scrollToLatest(!(motion && motion->reduced()));
    });
}

} // namespace tavoni
