/*
 * Holds the quiz state for the screens and hands their requests to m_follows, m_generation and
 * m_answers. Following and generation work directly on the notifier's state and cycle state and
 * report changes through update, which stores the new state before it emits stateChanged. A build
 * lasts from build to dispose; rebuild replaces it with an empty one, while the follower counts
 * carry over.
 */
#include "app/providers/quiz/quiz_notifier.h"

#include "app/providers/quiz/quiz_presence.h"

namespace tavoni {

QuizNotifier::QuizNotifier(Neighbours neighbours)
    : m_repository(neighbours.repository)
    , m_api(neighbours.api)
    , m_telemetry(neighbours.telemetry)
    , m_tour(neighbours.tour)
    , m_queue(neighbours.queue)
    , m_ledger(neighbours.ledger)
    , m_presence(neighbours.presence)
{
    build();
    m_presence.attach(*this);
}

QuizNotifier::~QuizNotifier()
{
    // Detached before the build ends, in the reverse order of the constructor.
    m_presence.detach(*this);
    dispose();
}

void QuizNotifier::rebuild()
{
    dispose();
    build();
    Q_EMIT stateChanged();
}

void QuizNotifier::build()
{
    // All of this comes before subscribing, because subscribe needs an open build and writes into
    // the new cycle state. The followers outlive a rebuild, so their lectures are subscribed again
    // without the screens asking.
    m_cycle.open();
    m_isOpen = true;
    m_st = std::make_shared<QuizCycleState>();
    m_state = QuizState {};
    for (auto it = m_followers.cbegin(); it != m_followers.cend(); ++it)
        m_follows.subscribe(it.key());
}

void QuizNotifier::dispose()
{
    if (!m_isOpen)
        return;
    m_cycle.close();
    m_isOpen = false;
    m_st->close();
    // What the ended build left (caches, placeholders) goes with it; late steps hold their own copy.
    m_st = std::make_shared<QuizCycleState>();
}

void QuizNotifier::update(QuizState next)
{
    // While no build is open, an update is dropped and no signal goes out.
    if (!m_isOpen)
        return;
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

std::function<void()> QuizNotifier::follow(const QString &lectureId)
{
    return m_follows.follow(lectureId);
}

QCoro::Task<void> QuizNotifier::loadSessions(QString lectureId)
{
    // Not a coroutine itself: the lecture id is moved into the helper's coroutine, which keeps it
    // across its waits.
    return m_follows.loadSessions(std::move(lectureId));
}

QCoro::Task<void> QuizNotifier::createSession(qint64 count, QString lectureId, QString quizType)
{
    return m_generation.createSession(count, std::move(lectureId), std::move(quizType));
}

QList<QuizSolveItem> QuizNotifier::aiSetItems(const QString &lectureId) const
{
    return m_answers.aiSetItems(lectureId);
}

QList<QuizSolveItem> QuizNotifier::selfCheckItems(
    const QString &lectureId, const QList<StudyCheckPair> &questions) const
{
    return m_answers.selfCheckItems(lectureId, questions);
}

void QuizNotifier::startQueue(
    const QString &lectureId, const QList<QuizSolveItem> &items, const QString &title, QuizQueueKind kind)
{
    m_answers.startQueue(lectureId, items, title, kind);
}

void QuizNotifier::nextQuestion(const QString &lectureId)
{
    m_answers.nextQuestion(lectureId);
}

void QuizNotifier::previousQuestion(const QString &lectureId)
{
    m_answers.previousQuestion(lectureId);
}

void QuizNotifier::endSession(const QString &lectureId)
{
    m_answers.endSession(lectureId);
}

QCoro::Task<void> QuizNotifier::submitSolveResult(
    bool correct, QuizSolveItem item, QString lectureId, QString userAnswer)
{
    return m_answers.submitSolveResult(correct, std::move(item), std::move(lectureId), std::move(userAnswer));
}

void QuizNotifier::clearError()
{
    m_generation.clearError();
}

void QuizNotifier::clearCapNotice()
{
    m_generation.clearCapNotice();
}

} // namespace tavoni
