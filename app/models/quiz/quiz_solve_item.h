#pragma once

#include "app/models/quiz/quiz_question.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace tavoni {

/// Where a solve item comes from; where an order is needed, generated sets come first.
enum class QuizSolveSource { aiSet, selfCheck };

/// The kind of a solving queue: every item shuffled, the items of one source, the never answered, the wrong.
enum class QuizQueueKind { all, bySource, unanswered, wrong };

/// One entry of a solving queue: a question of a set or a self-check question of the notes.
struct QuizSolveItem
{
    QuizSolveSource source = QuizSolveSource::aiSet;
    /// The set's key; "self_check" for self-check items.
    QString sessionKey;
    /// The set's server id (generated sets only).
    std::optional<QString> serverSessionId;
    /// 0-based place of the question in its set, or in the lecture's self-check list.
    qint64 index = 0;
    /// The question, carrying its last attempt.
    QuizQuestion question;
    /// The self-check key (self-check items only).
    std::optional<QString> checkKey;

    /// The session key, "#" and the index: the answer state of a question card is kept under it.
    QString itemKey() const { return sessionKey + u'#' + QString::number(index); }

    friend bool operator==(const QuizSolveItem &, const QuizSolveItem &) = default;
};

/// The session key of self-check items.
inline const QString selfCheckSessionKey = QStringLiteral("self_check");

/// Queries on solve items; each answers a new list in the given order unless said otherwise.
namespace QuizSolveItemsQuery {

QList<QuizSolveItem> fromSource(const QList<QuizSolveItem> &items, const QString &sessionKey);
QList<QuizSolveItem> wrongOnly(const QList<QuizSolveItem> &items);
QList<QuizSolveItem> unanswered(const QList<QuizSolveItem> &items);
/// A copy in uniformly random order.
QList<QuizSolveItem> shuffledCopy(
    const QList<QuizSolveItem> &items, QRandomGenerator &random = *QRandomGenerator::global());

} // namespace QuizSolveItemsQuery

} // namespace tavoni
