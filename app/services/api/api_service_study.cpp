#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"

#include <QJsonDocument>

#include <utility>

namespace tavoni {

QCoro::Task<QVariant> ApiService::sendEdit(ApiEditRequest edit)
{
    http::Request request;
    request.method = edit.method.toLatin1();
    request.url = QUrl(edit.path);
    if (!edit.body.isEmpty())
        request.setJson(QJsonDocument(edit.body));
    co_return co_await send(std::move(request));
}

QCoro::Task<void> ApiService::postWrongNote(
    QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer)
{
    ApiEditRequest edit = wrongNoteCreateRequest(
        std::move(lectureId), questionIndex, std::move(question), std::move(quizSessionId), std::move(userAnswer));
    co_await sendEdit(std::move(edit));
}

QCoro::Task<void> ApiService::deleteWrongNote(QString lectureId, qint64 questionIndex, QString quizSessionId)
{
    ApiEditRequest edit = wrongNoteDeleteRequest(std::move(lectureId), questionIndex, std::move(quizSessionId));
    co_await sendEdit(std::move(edit));
}

QCoro::Task<void> ApiService::submitQuizAttempt(
    bool isCorrect, qint64 itemNo, QString quizSessionId, QString userAnswer)
{
    ApiEditRequest edit = quizAttemptRequest(isCorrect, itemNo, std::move(quizSessionId), std::move(userAnswer));
    const QVariant reply = co_await sendEdit(std::move(edit));
    api::requireMap(reply, QStringLiteral("quizzes/{id}/attempts"));
}

} // namespace tavoni
