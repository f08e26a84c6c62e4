/*
 * Narrows or reorders a solving queue. The three filters share one copying helper that keeps the
 * given order, and the input list is left unchanged.
 */
#include "app/models/quiz/quiz_solve_item.h"

#include <algorithm>

namespace tavoni::QuizSolveItemsQuery {

namespace {

template<typename Keep> QList<QuizSolveItem> filtered(const QList<QuizSolveItem> &items, Keep keep)
{
    QList<QuizSolveItem> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), keep);
    return kept;
}

} // namespace

QList<QuizSolveItem> fromSource(const QList<QuizSolveItem> &items, const QString &sessionKey)
{
    return filtered(items, [&](const QuizSolveItem &item) { return item.sessionKey == sessionKey; });
}

QList<QuizSolveItem> wrongOnly(const QList<QuizSolveItem> &items)
{
    // An optional without a value is not equal to false, so never answered questions stay out of
    // this list and appear only in unanswered.
    return filtered(items, [](const QuizSolveItem &item) { return item.question.lastCorrect == false; });
}

QList<QuizSolveItem> unanswered(const QList<QuizSolveItem> &items)
{
    return filtered(items, [](const QuizSolveItem &item) { return !item.question.lastCorrect.has_value(); });
}

QList<QuizSolveItem> shuffledCopy(const QList<QuizSolveItem> &items, QRandomGenerator &random)
{
    // The loop below swaps each place i, from the last down to 1, with one from 0 to i; bounded
    // excludes its upper limit, hence i + 1. With fewer than two items no random number is drawn.
    QList<QuizSolveItem> copy = items;
    // Fisher-Yates: every order equally likely.
    for (qsizetype i = copy.size() - 1; i > 0; --i)
        copy.swapItemsAt(i, random.bounded(int(i + 1)));
    return copy;
}

} // namespace tavoni::QuizSolveItemsQuery
