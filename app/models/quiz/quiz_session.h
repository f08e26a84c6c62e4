#pragma once

#include "app/models/quiz/quiz_question.h"
#include "platform/time/instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavoni {

/// One quiz set of a lecture: questions of one kind, in set order.
struct QuizSession
{
    /// The server's set id for a set from a server list; "quiz_" and the creation time in milliseconds for one
    /// made on this device; "sample_quiz_" and the type (or the asset's own id) for the sample lecture's.
    QString id;
    /// The backend's id; none for sample sets and for a set whose generation answer carried none.
    std::optional<QString> serverSessionId;
    QString lectureId;
    QString title;
    /// "ox", "multiple", "qna" or "short"; another value is carried as it is.
    QString quizType;
    QString difficulty = QStringLiteral("medium");
    time::Instant createdAt;
    /// "generating" while the backend writes the questions, "ready" afterwards.
    QString status = QStringLiteral("ready");
    QList<QuizQuestion> items;
    /// The server's count of right answers; none when unknown.
    std::optional<qint64> correctCount;

    /// What sets, attempts and wrong-answer notes are matched by: the server id, else the local id.
    QString key() const { return serverSessionId.value_or(id); }
    /// This set, ready, with `questions` and, when given, the server id.
    QuizSession copyWith(QList<QuizQuestion> questions, std::optional<QString> serverId = std::nullopt) const;

    friend bool operator==(const QuizSession &, const QuizSession &) = default;
};

/// The title of the `number`-th set of `quizType` in a list: "OX 퀴즈 #2", "객관식 퀴즈 #3", … (an unknown type
/// is its own label).
QString quizSetTitle(const QString &quizType, qint64 number);

} // namespace tavoni
