/*
 * Makes a new set while the screens stay usable: a placeholder goes into pending and is published,
 * the backend is asked, and the answer either replaces the placeholder under its id or withdraws
 * it. Publishing is left to QuizFollows, which reads pending, so every change to pending here is
 * followed by a publish. The steps after the wait run only while the build that started them still
 * holds.
 */
#include "app/providers/quiz/quiz_generation.h"

#include "app/core/ai_consent_required.h"
#include "app/core/list_parse.h"
#include "app/core/logged_step.h"
#include "app/providers/quiz/quiz_generation_failure.h"
#include "app/providers/quiz/quiz_notifier.h"
#include "app/services/api/api_service.h"
#include "app/services/quiz/quiz_repository.h"
#include "platform/log/log.h"
#include "platform/time/clock.h"

#include <QPointer>

#include <algorithm>

namespace tavoni {

namespace {

const QString quizGenerationTag = QStringLiteral("[quiz] ");

} // namespace

QString QuizGeneration::nextPlaceholderId()
{
    return QStringLiteral("quiz_") + QString::number(time::clock().now().millis()) + u'_'
        + QString::number(++m_placeholders);
}

QCoro::Task<void> QuizGeneration::createSession(qint64 count, QString lectureId, QString quizType)
{
    if (!m_n.m_isOpen)
        co_return;
    const QPointer<QuizNotifier> self(&m_n);
    const CycleToken token = m_n.m_cycle.token();
    const auto valid = [self, token] { return self && !self->m_cycle.isStale(token); };
    const QuizNotifier::CycleStatePtr st = m_n.m_st;

    const auto sameKind
        = [&](const QuizSession &set) { return set.lectureId == lectureId && set.quizType == quizType; };
    QuizSession placeholder;
    placeholder.id = nextPlaceholderId();
    placeholder.lectureId = lectureId;
    // Placeholders already published count too: with two sets of this type in the lecture, the new
    // one is number 3, and another asked for meanwhile is number 4.
    placeholder.title = quizSetTitle(
        quizType, std::count_if(m_n.m_state.sessions.cbegin(), m_n.m_state.sessions.cend(), sameKind) + 1);
    placeholder.quizType = quizType;
    placeholder.createdAt = time::clock().now();
    placeholder.status = QStringLiteral("generating");
    st->pending.append(placeholder);
    m_n.m_follows.publish(lectureId, true);

    // Taking the set out of pending stops it from being appended again, and hiding its id keeps
    // the next publish from copying it back out of the state. Both are needed when the lecture has
    // no sets cache.
    const auto withdraw = [st, lectureId, id = placeholder.id] {
        st->pending.removeIf([&id](const QuizSession &set) { return set.id == id; });
        st->hiddenPlaceholders[lectureId].insert(id);
    };
    try {
        QCoro::Task<GeneratedQuestions> asking = m_n.m_api.generateQuestions(count, lectureId, quizType);
        const GeneratedQuestions reply = co_await std::move(asking);
        // A build that ended took its pending sets with it, so there is nothing to withdraw.
        if (!valid())
            co_return;
        const ParsedList<QuizQuestion> questions = parseItems(
            m_n.m_ledger, reply.questions,
            [&quizType](const QJsonValue &item) { return quizQuestionFromServer(item, quizType); },
            ListParseSite::quizQuestions, lectureId);
        if (questions.items.isEmpty()) {
            withdraw();
            QuizStateChange change;
            change.lastError = quizNoQuestionsText;
            m_n.update(m_n.m_state.copyWith(change));
            m_n.m_follows.publish(lectureId, false);
            co_return;
        }
        // The ready set must keep the placeholder's id, because that id is how it is found in
        // pending and swapped in place.
        const QuizSession ready = placeholder.copyWith(questions.items, reply.sessionId);
        std::replace_if(
            st->pending.begin(), st->pending.end(), [&ready](const QuizSession &set) { return set.id == ready.id; },
            ready);
        m_n.m_follows.publish(lectureId, false);
        // The placeholder goes once the stored set reaches the lecture's sets stream.
        m_n.m_repository.saveSession(ready, valid);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!valid())
            co_return;
        log::write(quizGenerationTag + QStringLiteral("퀴즈를 만들지 못했다(") + lectureId + QStringLiteral("): ")
            + currentFailureText());
        withdraw();
        QuizStateChange change;
        // The cap is tested first, since its 409 would otherwise get the message for a lecture not
        // ready.
        if (isQuizCapReached(failure)) {
            change.capNoticeLectureId = lectureId;
        } else {
            change.lastError = quizGenerationError(failure);
            change.lastErrorNeedsAiConsent = isAiConsentRequired(failure);
        }
        m_n.update(m_n.m_state.copyWith(change));
        m_n.m_follows.publish(lectureId, false);
    }
}

void QuizGeneration::clearError()
{
    const QuizState &state = m_n.m_state;
    // Without this, a call with nothing to clear would still emit stateChanged.
    if (!state.lastError && !state.lastErrorNeedsAiConsent)
        return;
    m_n.update(state.copyWith({ .clearLastError = true }));
}

void QuizGeneration::clearCapNotice()
{
    if (!m_n.m_isOpen || !m_n.m_state.capNoticeLectureId)
        return;
    m_n.update(m_n.m_state.copyWith({ .clearCapNotice = true }));
}

} // namespace tavoni
