#include "app/providers/navigation_state.h"

namespace tavoni {

LectureViewState LectureViewState::with(const LectureViewChange &change) const
{
    LectureViewState next;
    next.readTab = change.readTab.value_or(readTab);
    next.studySub = change.studySub.value_or(studySub);
    next.onStudy = change.onStudy.value_or(onStudy);
    next.quizState = change.quizState.value_or(quizState);
    next.tocOpen = change.tocOpen.value_or(tocOpen) && !next.onStudy && next.readTab != ReadTab::glance;
    return next;
}

void NavigationNotifier::update(const QString &lectureId, const LectureViewChange &change)
{
    NavigationState next = m_state;
    next.views.insert(lectureId, m_state.forLecture(lectureId).with(change));
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

void NavigationNotifier::requestChatFocus(const QString &lectureId)
{
    m_chatFocus = lectureId;
    Q_EMIT chatFocusRequested();
}

bool NavigationNotifier::takeChatFocus(const QString &lectureId)
{
    if (m_chatFocus != lectureId)
        return false;
    m_chatFocus.reset();
    return true;
}

void SectionJumpNotifier::request(const QString &lectureId, SectionJumpTab tab, double majorStart, double seconds,
    std::optional<int> segmentId, std::optional<int> subId, bool fromOtherTab)
{
    publish(SectionJumpRequest { .fromOtherTab = fromOtherTab,
        .lectureId = lectureId,
        .majorStart = majorStart,
        .nonce = ++m_counter,
        .seconds = seconds,
        .segmentId = segmentId,
        .subId = subId,
        .tab = tab });
}

void SectionJumpNotifier::consume(int nonce)
{
    if (m_state && m_state->nonce == nonce)
        publish(std::nullopt);
}

void SectionJumpNotifier::discardForLecture(const QString &lectureId)
{
    if (m_state && m_state->lectureId == lectureId)
        publish(std::nullopt);
}

void SectionJumpNotifier::publish(std::optional<SectionJumpRequest> state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void NoteJumpNotifier::jumpTo(
    const QString &lectureId, std::optional<QString> majorTitle, std::optional<QString> subtopicTitle)
{
    if (!majorTitle && !subtopicTitle)
        return;
    publish(NoteJumpRequest { lectureId, std::move(subtopicTitle), std::move(majorTitle), ++m_counter });
}

void NoteJumpNotifier::consume(int nonce)
{
    if (m_state && m_state->nonce == nonce)
        publish(std::nullopt);
}

void NoteJumpNotifier::discardForLecture(const QString &lectureId)
{
    if (m_state && m_state->lectureId == lectureId)
        publish(std::nullopt);
}

void NoteJumpNotifier::publish(std::optional<NoteJumpRequest> state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

const state::Provider<NavigationNotifier> navigationProvider { QStringLiteral("navigation"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new NavigationNotifier(); } };

const state::Provider<SectionJumpNotifier> sectionJumpProvider { QStringLiteral("sectionJump"),
    state::Lifetime::KeepAlive, [](state::Ref &) { return new SectionJumpNotifier(); } };

const state::Provider<NoteJumpNotifier> noteJumpProvider { QStringLiteral("noteJump"), state::Lifetime::KeepAlive,
    [](state::Ref &) { return new NoteJumpNotifier(); } };

} // namespace tavoni
