/*
 * Converts quiz sets, wrong-answer notes and self-check attempts from stored rows to the values
 * the app works with, and sets also the other way. A set's questions travel as one JSON text,
 * written when the row is built and parsed again when it is read. The same rows also yield the
 * keys they are matched by and compact JSON signatures, so two reads can be compared byte by byte.
 * The functions keep no state and touch no store.
 */
#include "app/services/quiz/quiz_rows.h"

#include "app/core/format_error.h"
#include "platform/time/iso8601.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavoni::QuizRows {

namespace {

// Keeps a missing text apart from an empty one: none becomes JSON null, an empty string stays "",
// so a signature changes when one turns into the other.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

QJsonValue timeOrNull(const std::optional<time::Instant> &at)
{
    return at ? QJsonValue(time::formatIso(*at)) : QJsonValue();
}

QByteArray compact(const QJsonArray &rows)
{
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

} // namespace

std::optional<QString> questionsJson(const QList<QuizQuestion> &questions)
{
    // No questions are stored as none rather than "[]"; questionsOf turns none back into an empty
    // list.
    if (questions.isEmpty())
        return std::nullopt;
    QByteArray out = "[";
    for (const QuizQuestion &question : questions) {
        // Only the opening bracket is there before the first question, so size 1 means no comma
        // yet: A and B give [A,B].
        if (out.size() > 1)
            out += ',';
        out += question.toJsonText();
    }
    out += ']';
    return QString::fromUtf8(out);
}

QList<QuizQuestion> questionsOf(const std::optional<QString> &json)
{
    if (!json)
        return {};
    // Text that does not parse gives a null document, which is not an array either, so broken JSON
    // and a wrong shape both end in the throw below.
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8());
    if (!document.isArray())
        throw FormatError(QStringLiteral("저장된 문항 목록이 JSON 목록이 아니다"));
    QList<QuizQuestion> questions;
    for (const QJsonValue &item : document.array())
        questions.append(QuizQuestion::fromJson(item));
    return questions;
}

// The row's own id is not set here; sessionOf does not carry it back either.
QuizSessionEntity sessionRow(const QuizSession &set)
{
    QuizSessionEntity row;
    row.sessionId = set.id;
    row.serverSessionId = set.serverSessionId;
    row.lectureId = set.lectureId;
    row.title = set.title;
    row.quizType = set.quizType;
    row.difficulty = set.difficulty;
    row.status = set.status;
    row.createdAt = set.createdAt;
    row.questionsJson = questionsJson(set.items);
    row.correctCount = set.correctCount;
    return row;
}

QuizSession sessionOf(const QuizSessionEntity &row)
{
    QuizSession set;
    set.id = row.sessionId;
    set.serverSessionId = row.serverSessionId;
    set.lectureId = row.lectureId;
    set.title = row.title;
    set.quizType = row.quizType;
    set.difficulty = row.difficulty;
    set.status = row.status;
    set.createdAt = row.createdAt;
    set.items = questionsOf(row.questionsJson);
    set.correctCount = row.correctCount;
    return set;
}

// With local id "a" the key is "a" while there is no server id, and "s" once the row holds server
// id "s".
QString sessionKey(const QuizSessionEntity &row)
{
    return row.serverSessionId.value_or(row.sessionId);
}

WrongAnswer wrongAnswerOf(const WrongAnswerEntity &row)
{
    const QJsonDocument question = QJsonDocument::fromJson(row.questionJson->toUtf8());
    if (!question.isObject())
        throw FormatError(QStringLiteral("저장된 오답 문항이 객체가 아니다"));
    return WrongAnswer { row.lectureId, row.quizSessionId, row.questionIndex, QuizQuestion::fromJson(question.object()),
        row.userAnswer.value() };
}

QString noteKey(const WrongAnswerEntity &row)
{
    return WrongAnswer::keyOf(row.quizSessionId, row.questionIndex);
}

SelfCheckAttempt attemptOf(const SelfCheckAttemptEntity &row)
{
    return SelfCheckAttempt { row.checkKey, row.isCorrect, row.userAnswer, row.updatedAt };
}

// Rows enter in the order given, so the same rows in another order give another signature. The row
// id is included, so a row stored again under a new id counts as a change. A count of 0 and no
// count differ as well, as 0 and null.
QByteArray signatureOf(const std::vector<QuizSessionEntity> &rows)
{
    QJsonArray all;
    for (const QuizSessionEntity &row : rows) {
        all.append(QJsonArray { qint64(row.id), row.sessionId.value(), textOrNull(row.serverSessionId),
            row.lectureId.value(), row.title.value(), row.quizType.value(), row.difficulty.value(),
            time::formatIso(row.createdAt), row.status.value(),
            row.correctCount ? QJsonValue(qint64(*row.correctCount)) : QJsonValue(), textOrNull(row.questionsJson) });
    }
    return compact(all);
}

QByteArray signatureOf(const std::vector<WrongAnswerEntity> &rows)
{
    QJsonArray all;
    for (const WrongAnswerEntity &row : rows) {
        all.append(QJsonArray { qint64(row.id), row.lectureId.value(), row.quizSessionId.value(),
            qint64(row.questionIndex.value()), row.questionJson.value(), row.userAnswer.value(),
            timeOrNull(row.createdAt) });
    }
    return compact(all);
}

QByteArray signatureOf(const std::vector<SelfCheckAttemptEntity> &rows)
{
    QJsonArray all;
    for (const SelfCheckAttemptEntity &row : rows) {
        all.append(QJsonArray { qint64(row.id), row.lectureId.value(), row.checkKey.value(), row.isCorrect.value(),
            textOrNull(row.userAnswer) });
    }
    return compact(all);
}

} // namespace tavoni::QuizRows
