#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavoni {

/// One question of a quiz set, with the user's last attempt at it.
struct QuizQuestion
{
    /// The server's item id; 0 when it gave none; for a self-check question its place in the list.
    qint64 id = 0;
    /// The question's kind, normally its set's ("ox", "multiple", "qna", "short").
    QString type;
    QString question;
    /// The choices of a multiple-choice question, in order.
    std::optional<QStringList> options;
    /// The correct choice: the 0-based option index of a multiple-choice question, 0 (O) or 1 (X) of an O/X one;
    /// none for other kinds and when the server's answer could not be read.
    std::optional<qint64> correctAnswer;
    /// The model answer as the server wrote it: a letter, "O" or "X", or free text.
    std::optional<QString> answer;
    QString explanation;
    /// The server's 1-based item number; only 1 or more is kept.
    std::optional<qint64> itemNo;
    std::optional<QString> sourceSubtopic;
    std::optional<QString> sourceMajor;
    /// The result of the user's last attempt; none when never answered.
    std::optional<bool> lastCorrect;
    std::optional<QString> lastAnswer;

    /// The number attempts are sent under: the item number, else the 0-based `position` + 1.
    qint64 itemNoAt(qint64 position) const { return itemNo.value_or(position + 1); }
    /// This question with only the last attempt replaced.
    QuizQuestion copyWithAttempt(bool correct, const QString &userAnswer) const;

    /// The local form, stored and sent as a note's "question_json": "id", "type", "question", "options",
    /// "correctAnswer", "answer" and "explanation" always (null when none), in this order, then "item_no",
    /// "source_subtopic", "source_major", "last_correct" and "last_answer" only when they have a value.
    QJsonObject toJson() const;
    /// The compact JSON text of `toJson`, keys in that order.
    QByteArray toJsonText() const;
    /// Reads the local form: "id" must be an integer and "type" and "question" texts, else it throws FormatError.
    /// The correct choice falls back to "correct_answer" when "correctAnswer" is missing or null.
    static QuizQuestion fromJson(const QJsonValue &value);

    friend bool operator==(const QuizQuestion &, const QuizQuestion &) = default;
};

/// Reads one item of a server quiz list or generation answer; `setType` stands in for a missing "type". Odd values
/// fall back to their defaults; it throws FormatError only when the item is no object or its attempt's
/// "is_correct" is present but not a boolean.
QuizQuestion quizQuestionFromServer(const QJsonValue &item, const QString &setType);

} // namespace tavoni
