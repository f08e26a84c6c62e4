#pragma once

#include "app/models/quiz/quiz_solve_item.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavoni {

class QuizState;

namespace quiz_collection_body {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizCollectionBody)
/// What the quiz collection's area shows.
enum class QuizCollectionBody {
    empty, // nothing to practise yet and nothing failed
    error, // the lecture's load failed and nothing can be listed
    list, // the summary, the queue buttons and the sources
    // QML reads only keys that start upper-case.
    Empty = empty,
    Error = error,
    List = list
};
Q_ENUM_NS(QuizCollectionBody)
} // namespace quiz_collection_body

using quiz_collection_body::QuizCollectionBody;

/// Right, wrong and never answered, by each item's last attempt.
struct QuizItemCounts
{
    int right = 0;
    int wrong = 0;
    int unanswered = 0;

    int total() const { return right + wrong + unanswered; }
    static QuizItemCounts of(const QList<QuizSolveItem> &items);

    friend bool operator==(const QuizItemCounts &, const QuizItemCounts &) = default;
};

/// "안 풂" when none of `items` is answered, else the right answers, "/" and the number of items (wrong answers
/// are not counted); empty for no items.
QString quizProgressLabel(const QList<QuizSolveItem> &items);

namespace quiz_source_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(QuizSourceKind)
/// What a row under "문제 출처" stands for.
enum class QuizSourceKind {
    selfCheck, // the self-check questions of the notes
    ready, // a set that can be solved
    generating, // a set the backend is still writing
    SelfCheck = selfCheck,
    Ready = ready,
    Generating = generating
};
Q_ENUM_NS(QuizSourceKind)
} // namespace quiz_source_kind

using quiz_source_kind::QuizSourceKind;

/// One row under "문제 출처".
struct QuizSourceRow
{
    Q_GADGET
    QML_VALUE_TYPE(quizSourceRow)
    Q_PROPERTY(QString key MEMBER key)
    // Read as int: Qt 6.4's compiled bindings fail on a property typed with the enum itself.
    Q_PROPERTY(int kind READ kindValue)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString progress MEMBER progress)

public:
    QuizSourceKind kind = QuizSourceKind::ready;
    /// The self-check session key, or the set's key (its server id, else its local id).
    QString key;
    QString title;
    QString subtitle;
    QString progress;
    QList<QuizSolveItem> items;

    int kindValue() const { return int(kind); }

    friend bool operator==(const QuizSourceRow &, const QuizSourceRow &) = default;
};

/// A solving queue one of the collection's controls starts.
struct QuizQueueStart
{
    QList<QuizSolveItem> items;
    QString title;
    QuizQueueKind kind = QuizQueueKind::all;
};

/// Everything the quiz collection shows of one lecture, derived from the quiz state and the solve items the quiz
/// state gives for it; and the queues its controls start.
struct QuizCollectionContent
{
    QuizCollectionBody body = QuizCollectionBody::empty;
    std::optional<QString> loadError;
    /// The self-check items followed by the quiz-set items.
    QList<QuizSolveItem> all;
    QuizItemCounts counts;
    /// Self-check, then ready sets newest first, then sets being generated in state order.
    QList<QuizSourceRow> rows;

    /// `selfCheck` and `aiSets` are the lecture's items as the quiz state gives them.
    static QuizCollectionContent of(const QString &lectureId, const QuizState &state,
        const QList<QuizSolveItem> &selfCheck, const QList<QuizSolveItem> &aiSets);

    /// "<n>문제 이어서", or "다 풀었어요" with nothing left unanswered.
    QString unansweredSubtitle() const;
    /// The wrong count and "문제", or "목록 확인 필요" while the lecture's load failed.
    QString wrongSubtitle() const;

    QuizQueueStart unansweredQueue() const;
    QuizQueueStart wrongQueue() const;
    /// A fresh shuffle at every call.
    QuizQueueStart shuffledQueue(QRandomGenerator &random = *QRandomGenerator::global()) const;
    /// The queue of the source row with `key`; none for a set being generated or a key not listed.
    std::optional<QuizQueueStart> sourceQueue(const QString &key) const;
};

} // namespace tavoni
