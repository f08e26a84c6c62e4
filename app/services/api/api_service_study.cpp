/*
 * Sends the study calls of ApiService: quiz attempts, wrong notes, self-checks and question
 * generation. Writes are first described as an ApiEditRequest by a helper function, and sendEdit
 * turns that description into an HTTP request. Reads of one lecture's data share lectureRead and
 * mostly return the rows as raw JSON arrays, leaving their parsing to the caller. Generation has
 * its own request builder because it needs a much longer receive timeout.
 */
#include "app/services/api/api_request.h"
#include "app/services/api/api_service.h"

#include "app/core/list_parse.h"
#include "app/services/study/study_check_rules.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <utility>

namespace tavoni {

namespace {

// The server writes the questions while the request waits; the client's usual 30 s of silence would end it first.
constexpr time::Micros questionGenerationWait = std::chrono::seconds(130);

/// A read of one lecture's study data: "/api/v1/lectures/{lectureId}/" followed by `tail` ("a/b").
http::Request lectureRead(const QString &lectureId, const char *tail)
{
    // The tail is split so that each part is its own path segment: "self-check/attempts" adds two
    // segments after the lecture id, "quizzes" adds one.
    return api::request(
        "GET", QStringList { QStringLiteral("lectures"), lectureId } + QString::fromLatin1(tail).split(u'/'));
}

http::Request generationRequest(qint64 count, const QString &lectureId, const QString &questionType)
{
    http::Request request = api::request("POST", { QStringLiteral("questions") });
    request.options.receiveTimeout = questionGenerationWait;
    // The difficulty is fixed at "medium"; callers choose only the count, the lecture and the
    // question type.
    api::setBody(request,
        JsonBody::object(
            { { QStringLiteral("lecture_id"), lectureId }, { QStringLiteral("question_type"), questionType },
                { QStringLiteral("difficulty"), "medium" }, { QStringLiteral("count"), count } }));
    return request;
}

} // namespace

QCoro::Task<QVariant> ApiService::sendEdit(ApiEditRequest edit)
{
    http::Request request;
    request.method = edit.method.toLatin1();
    // The path is used as the edit holds it, without the segment list that api::request takes, so
    // whoever builds the edit must deliver it complete and already encoded.
    request.url = QUrl(edit.path);
    // An edit with an empty object goes out without a JSON body, not with "{}".
    if (!edit.body.isEmpty())
        request.setJson(QJsonDocument(edit.body));
    co_return co_await send(std::move(request));
}

QCoro::Task<void> ApiService::postWrongNote(
    QString lectureId, qint64 questionIndex, QJsonObject question, QString quizSessionId, QString userAnswer)
{
    // The parameters are the coroutine's own copies, so they can be moved into the edit. Nothing
    // is read from the reply; a failure arrives as an exception.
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
    // Called for its check alone: the attempt's reply has to be a map, although its content is not
    // used. The two wrong-note calls above make no such demand.
    api::requireMap(reply, QStringLiteral("quizzes/{id}/attempts"));
}

QCoro::Task<QJsonArray> ApiService::getQuizSessions(QString lectureId)
{
    http::Request request = lectureRead(lectureId, "quizzes");
    const QVariant reply = co_await send(std::move(request));
    // Rows are neither parsed nor filtered here, and no ledger is involved; the wrong-note and
    // self-check reads below differ only in path and field name.
    co_return QJsonArray::fromVariantList(requireListField(reply, QString::fromLatin1("sessions")));
}

QCoro::Task<QJsonArray> ApiService::getWrongNotes(QString lectureId)
{
    http::Request request = lectureRead(lectureId, "wrong-notes");
    const QVariant reply = co_await send(std::move(request));
    co_return QJsonArray::fromVariantList(requireListField(reply, QString::fromLatin1("wrong_notes")));
}

QCoro::Task<QJsonArray> ApiService::getSelfCheckAttempts(QString lectureId)
{
    http::Request request = lectureRead(lectureId, "self-check/attempts");
    const QVariant reply = co_await send(std::move(request));
    co_return QJsonArray::fromVariantList(requireListField(reply, QString::fromLatin1("attempts")));
}

QCoro::Task<StudyCheckValue> ApiService::getStudyCheck(QString lectureId)
{
    http::Request request = lectureRead(lectureId, "study-check");
    const QVariant reply = co_await send(std::move(request));
    // The map check comes first because fromVariantMap needs a map; the study rules then work on
    // JSON alone.
    co_return parseStudyCheckPayload(
        QJsonObject::fromVariantMap(api::requireMap(reply, QStringLiteral("study-check"))));
}

QCoro::Task<GeneratedQuestions> ApiService::generateQuestions(qint64 count, QString lectureId, QString questionType)
{
    http::Request request = generationRequest(count, lectureId, questionType);
    // The wait set in generationRequest travels inside the request, so sendForMap needs no special
    // handling for this slow call.
    const QVariantMap reply = co_await sendForMap(std::move(request), "questions");
    co_return GeneratedQuestions::fromReply(reply);
}

} // namespace tavoni
