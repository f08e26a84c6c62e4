/*
 * Holds the question count while the creation menu is open and turns a tap on a type into a
 * request for a new set. Every change of the count goes through setCount(), which keeps it within
 * the allowed range. The request is spawned and the menu asked to close at once, so the menu does
 * not wait for the set.
 */
#include "app/views/quiz/quiz_create_menu_model.h"

#include "app/providers/quiz/quiz_create_count.h"
#include "app/providers/quiz/quiz_providers.h"
#include "platform/async/guard.h"
#include "platform/async/spawn.h"
#include "platform/state/container.h"
#include "platform/state/provider_handle.h"

#include <QtMath>

#include <algorithm>

namespace tavoni {

namespace {
const QString quizCreateMenuModelTag = QStringLiteral("[QuizCreateMenu] ");
} // namespace

QuizCreateMenuModel::QuizCreateMenuModel(QObject *parent)
    : QObject(parent)
    , m_count(int(QuizCreateCount::lowest))
{
}

QuizCreateMenuModel::~QuizCreateMenuModel() = default;

int QuizCreateMenuModel::lowest() const
{
    return int(QuizCreateCount::lowest);
}

int QuizCreateMenuModel::highest() const
{
    return int(QuizCreateCount::highest);
}

void QuizCreateMenuModel::setLectureId(const QString &lectureId)
{
    if (m_lectureId == lectureId)
        return;
    m_lectureId = lectureId;
    Q_EMIT lectureIdChanged();
}

void QuizCreateMenuModel::componentComplete()
{
    async::guard(quizCreateMenuModelTag, [&] {
        // With no container the listener stays empty: the count stays at its lowest until the
        // slider moves, and create() merely asks to close.
        state::Container *run = state::containerServing(this);
        if (!run)
            return;
        m_run = run;
        m_quiz = run->listen(quizProvider);
        setCount(int(run->read(quizCreateCountProvider)->get()->startCount()));
    });
}

void QuizCreateMenuModel::slide(double value)
{
    async::guard(quizCreateMenuModelTag, [&] { setCount(qRound(value)); });
}

void QuizCreateMenuModel::create(const QString &quizType)
{
    async::guard(quizCreateMenuModelTag, [&] {
        if (m_run)
            m_run->read(quizCreateCountProvider)->get()->remember(m_count);
        if (QuizNotifier *quiz = m_quiz.get())
            async::spawn(quiz->createSession(m_count, m_lectureId, quizType), quizCreateMenuModelTag);
        Q_EMIT closeRequested();
    });
}

void QuizCreateMenuModel::setCount(int count)
{
    // The range is applied before the comparison, so a value that ends up the same emits nothing:
    // a slide from 7.1 to 7.4 rounds to 7 both times and signals at most once.
    const int clamped = std::clamp(count, lowest(), highest());
    if (m_count == clamped)
        return;
    m_count = clamped;
    Q_EMIT countChanged();
}

} // namespace tavoni
