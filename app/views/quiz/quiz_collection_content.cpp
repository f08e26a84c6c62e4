/*
 * Turns the quiz state and a lecture's solve items into one value for the collection to show: the
 * counts, the source rows and the choice between empty, error and list.
 * QuizCollectionContent::of() builds that value and does not follow later changes, so a changed
 * state needs a new one. The subtitles and queues are read from the finished value, which keeps
 * what a control starts in step with the counts shown.
 */
#include "app/views/quiz/quiz_collection_content.h"

#include "app/core/formatters.h"
#include "app/providers/quiz/quiz_state.h"

#include <algorithm>

namespace tavoni {

namespace {

const QString selfCheckTitle = QStringLiteral("스스로 점검");

QString countedProblems(qsizetype count)
{
    return QString::number(count) + QStringLiteral("문제");
}

} // namespace

QuizItemCounts QuizItemCounts::of(const QList<QuizSolveItem> &items)
{
    QuizItemCounts counts;
    for (const QuizSolveItem &item : items) {
        // lastCorrect is an optional, so its presence is tested before its value: unset means
        // never answered, while a stored false means wrong. Three items with unset, true and false
        // count as one unanswered, one right and one wrong.
        if (!item.question.lastCorrect)
            ++counts.unanswered;
        else if (*item.question.lastCorrect)
            ++counts.right;
        else
            ++counts.wrong;
    }
    return counts;
}

QString quizProgressLabel(const QList<QuizSolveItem> &items)
{
    if (items.isEmpty())
        return {};
    const QuizItemCounts counts = QuizItemCounts::of(items);
    // Wrong answers count as progress here though not in the label: of 10 items, 3 right and 2
    // wrong give "3/10", and 0 right with 2 wrong give "0/10", not the untouched label.
    if (counts.right + counts.wrong == 0)
        return QStringLiteral("안 풂");
    return QString::number(counts.right) + u'/' + QString::number(items.size());
}

QuizCollectionContent QuizCollectionContent::of(const QString &lectureId, const QuizState &state,
    const QList<QuizSolveItem> &selfCheck, const QList<QuizSolveItem> &aiSets)
{
    QuizCollectionContent content;
    content.loadError = state.loadErrorFor(lectureId);
    content.all = selfCheck + aiSets;
    content.counts = QuizItemCounts::of(content.all);

    if (!selfCheck.isEmpty()) {
        content.rows.append({ QuizSourceKind::selfCheck, selfCheckSessionKey, selfCheckTitle,
            QString::number(selfCheck.size()) + QStringLiteral("문제 · 강의 처리 때 준비됨"),
            quizProgressLabel(selfCheck), selfCheck });
    }
    QList<QuizSession> ready;
    QList<QuizSession> generating;
    bool anySet = false;
    for (const QuizSession &set : state.sessions) {
        if (set.lectureId != lectureId)
            continue;
        // Set whatever the status is, even one that is neither generating nor ready. Such a set
        // gets no row, yet it keeps the body from being empty.
        anySet = true;
        if (set.status == QStringLiteral("generating"))
            generating.append(set);
        else if (set.status == QStringLiteral("ready"))
            ready.append(set);
    }
    // The sort is stable, so ready sets with the same createdAt stay in state order.
    std::stable_sort(ready.begin(), ready.end(),
        [](const QuizSession &a, const QuizSession &b) { return a.createdAt > b.createdAt; });
    for (const QuizSession &set : ready) {
        const QList<QuizSolveItem> items = QuizSolveItemsQuery::fromSource(aiSets, set.key());
        content.rows.append({ QuizSourceKind::ready, set.key(), set.title,
            countedProblems(items.size()) + QStringLiteral(" · ") + formatters::date(set.createdAt),
            quizProgressLabel(items), items });
    }
    for (const QuizSession &set : generating)
        content.rows.append({ QuizSourceKind::generating, set.key(), set.title, QString(), QString(), {} });

    // A failed load alone does not hide the list: with an error and 5 self-check items the body is
    // list, and the wrong subtitle carries the notice. Error is chosen only when there are no
    // items either.
    if (!anySet && selfCheck.isEmpty() && !content.loadError)
        content.body = QuizCollectionBody::empty;
    else if (content.loadError && content.all.isEmpty())
        content.body = QuizCollectionBody::error;
    else
        content.body = QuizCollectionBody::list;
    return content;
}

QString QuizCollectionContent::unansweredSubtitle() const
{
    if (counts.unanswered == 0)
        return QStringLiteral("다 풀었어요");
    return QString::number(counts.unanswered) + QStringLiteral("문제 이어서");
}

QString QuizCollectionContent::wrongSubtitle() const
{
    return loadError ? QStringLiteral("목록 확인 필요") : countedProblems(counts.wrong);
}

QuizQueueStart QuizCollectionContent::unansweredQueue() const
{
    return { QuizSolveItemsQuery::unanswered(all), QStringLiteral("안 푼 문제"), QuizQueueKind::unanswered };
}

QuizQueueStart QuizCollectionContent::wrongQueue() const
{
    return { QuizSolveItemsQuery::wrongOnly(all), QStringLiteral("틀린 것 다시"), QuizQueueKind::wrong };
}

QuizQueueStart QuizCollectionContent::shuffledQueue(QRandomGenerator &random) const
{
    return { QuizSolveItemsQuery::shuffledCopy(all, random), QStringLiteral("전체 섞어 풀기"), QuizQueueKind::all };
}

std::optional<QuizQueueStart> QuizCollectionContent::sourceQueue(const QString &key) const
{
    for (const QuizSourceRow &row : rows) {
        if (row.key == key && row.kind != QuizSourceKind::generating)
            return QuizQueueStart { row.items, row.title, QuizQueueKind::bySource };
    }
    return std::nullopt;
}

} // namespace tavoni
