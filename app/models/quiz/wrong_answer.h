#pragma once

#include "app/models/quiz/quiz_question.h"

#include <QString>

#include <optional>

namespace tavoni {

/// A wrong-answer note: a question the user answered wrongly, as it was shown then.
struct WrongAnswer
{
    QString lectureId;
    /// The key of the question's set.
    QString quizSessionId;
    /// 0-based: the question's item number - 1, else its place in the set.
    qint64 questionIndex = 0;
    QuizQuestion question;
    std::optional<QString> userAnswer;

    /// The note of the question at the 0-based `position` of the set keyed `setKey`.
    static WrongAnswer at(const QString &lectureId, qint64 position, const QuizQuestion &question,
        const QString &setKey, const std::optional<QString> &userAnswer);
    /// The question index of a note of `question` at the 0-based `position`.
    static qint64 questionIndexOf(const QuizQuestion &question, qint64 position);
    /// What identifies a note, here and in the offline queue: the set key, "/" and the question index.
    static QString keyOf(const QString &setKey, qint64 questionIndex);

    friend bool operator==(const WrongAnswer &, const WrongAnswer &) = default;
};

} // namespace tavoni
