/*
 * Makes updated copies of a quiz set and builds set titles from the type and a number that the
 * caller counts. Neither function keeps state.
 */
#include "app/models/quiz/quiz_session.h"

namespace tavoni {

QuizSession QuizSession::copyWith(QList<QuizQuestion> questions, std::optional<QString> serverId) const
{
    QuizSession copy = *this;
    copy.items = std::move(questions);
    // Without a new id the copy keeps the one it had, so a server id cannot be cleared this way.
    if (serverId)
        copy.serverSessionId = std::move(serverId);
    copy.status = QStringLiteral("ready");
    return copy;
}

QString quizSetTitle(const QString &quizType, qint64 number)
{
    // Starts as the raw type, which remains the label when no branch matches.
    QString label = quizType;
    if (quizType == u"ox")
        label = QStringLiteral("OX");
    else if (quizType == u"multiple")
        label = QStringLiteral("객관식");
    else if (quizType == u"qna")
        label = QStringLiteral("QnA");
    else if (quizType == u"short")
        label = QStringLiteral("단답형");
    return label + QStringLiteral(" 퀴즈 #") + QString::number(number);
}

} // namespace tavoni
