/*
 * Reads one recorded self-check answer from JSON, strict about the key and the result and lenient
 * about the rest.
 */
#include "app/models/quiz/self_check_attempt.h"

#include "app/core/format_error.h"
#include "platform/time/iso8601.h"

#include <QJsonObject>

namespace tavoni {

SelfCheckAttempt SelfCheckAttempt::fromJson(const QJsonValue &item)
{
    if (!item.isObject())
        throw FormatError(QStringLiteral("자가 점검 기록이 객체가 아니다"));
    const QJsonObject object = item.toObject();
    // Both required members are checked before the attempt is built, so a missing or mistyped one
    // never turns into an empty key or a false result.
    const QJsonValue key = object.value(QStringLiteral("check_key"));
    const QJsonValue correct = object.value(QStringLiteral("is_correct"));
    if (!key.isString())
        throw FormatError(QStringLiteral("check_key가 문자열이 아니다"));
    if (!correct.isBool())
        throw FormatError(QStringLiteral("is_correct가 참거짓이 아니다"));
    SelfCheckAttempt attempt { key.toString(), correct.toBool(), std::nullopt, std::nullopt };
    const QJsonValue answer = object.value(QStringLiteral("user_answer"));
    if (answer.isString())
        attempt.userAnswer = answer.toString();
    const QJsonValue updatedAt = object.value(QStringLiteral("updated_at"));
    // A missing, mistyped or unparsable time leaves updatedAt empty and the attempt is still kept.
    if (updatedAt.isString())
        attempt.updatedAt = time::parseIso(updatedAt.toString());
    return attempt;
}

} // namespace tavoni
