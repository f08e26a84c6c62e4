/*
 * Picks a new set's id and question list out of a reply; a part of the wrong type keeps its
 * default instead of failing the whole.
 */
#include "app/services/api/quiz_records.h"

namespace tavoni {

GeneratedQuestions GeneratedQuestions::fromReply(const QVariantMap &reply)
{
    GeneratedQuestions answer;
    const QVariant sessionId = reply.value(QStringLiteral("session_id"));
    // A number is not converted: a "session_id" of 7 leaves the id unset.
    if (sessionId.typeId() == QMetaType::QString)
        answer.sessionId = sessionId.toString();
    const QVariant questions = reply.value(QStringLiteral("questions"));
    if (questions.typeId() == QMetaType::QVariantList)
        answer.questions = QJsonArray::fromVariantList(questions.toList());
    return answer;
}

} // namespace tavoni
