#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"

#include <QJsonDocument>

#include <utility>

namespace tavoni {

QCoro::Task<QVariant> ApiService::sendSpec(ApiRequestSpec spec)
{
    http::Request request;
    request.method = spec.method.toLatin1();
    request.url = QUrl(spec.path);
    if (!spec.body.isEmpty())
        request.setJson(QJsonDocument(spec.body));
    co_return co_await send(std::move(request));
}

QCoro::Task<void> ApiService::postWrongNote(
    QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer)
{
    ApiRequestSpec spec = wrongNoteCreateRequest(
        std::move(lectureId), questionIndex, std::move(question), std::move(quizSessionId), std::move(userAnswer));
    co_await sendSpec(std::move(spec));
}

QCoro::Task<void> ApiService::deleteWrongNote(QString lectureId, qint64 questionIndex, QString quizSessionId)
{
    ApiRequestSpec spec = wrongNoteDeleteRequest(std::move(lectureId), questionIndex, std::move(quizSessionId));
    co_await sendSpec(std::move(spec));
}

QCoro::Task<QVariantMap> ApiService::submitQuizAttempt(
    bool isCorrect, qint64 itemNo, QString quizSessionId, QString userAnswer)
{
    ApiRequestSpec spec = quizAttemptRequest(isCorrect, itemNo, std::move(quizSessionId), std::move(userAnswer));
    const QVariant reply = co_await sendSpec(std::move(spec));
    co_return api::requireMap(reply, QStringLiteral("quizzes/{id}/attempts"));
}

} // namespace tavoni
