/*
 * Builds wrong-answer notes and the key that identifies them; at and any caller building a key
 * must take the index from questionIndexOf to agree.
 */
#include "app/models/quiz/wrong_answer.h"

namespace tavoni {

WrongAnswer WrongAnswer::at(const QString &lectureId, qint64 position, const QuizQuestion &question,
    const QString &setKey, const std::optional<QString> &userAnswer)
{
    return WrongAnswer { lectureId, setKey, questionIndexOf(question, position), question, userAnswer };
}

qint64 WrongAnswer::questionIndexOf(const QuizQuestion &question, qint64 position)
{
    // An item number of 3 gives index 2 wherever the question stands in the list.
    return question.itemNo ? *question.itemNo - 1 : position;
}

QString WrongAnswer::keyOf(const QString &setKey, qint64 questionIndex)
{
    return setKey + u'/' + QString::number(questionIndex);
}

} // namespace tavoni
